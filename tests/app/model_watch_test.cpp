// --watch: the game over a scratch copy of its content, on the real Vulkan
// device, with model files replaced while the frame timer keeps ticking. A
// replaced model shows in its object with the object's placement kept (and
// for the fence, in every section); a file cut off while it was written keeps
// the old model; a hundred reloads leave no memory and no descriptor slot
// behind (this file also runs under AddressSanitizer).
#include "AppOverContent.h"
#include "TempDir.h"

#include "game/CCharacterBase.h"
#include "game/ModelReload.h"
#include "render/CRenderMesh.h"
#include "render/CRenderModel.h"
#include "render/CRenderer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// What the program keeps for its whole life from start-up (the font
// library's caches, the graphics driver's tables) is no leak of reloading:
// the leak check looks only at what is allocated after start-up.
class CStartUpOutsideLeakCheck {
public:
#if defined(__SANITIZE_ADDRESS__)
    CStartUpOutsideLeakCheck() { __lsan_disable(); }
    ~CStartUpOutsideLeakCheck() { __lsan_enable(); }
#endif
};

#if defined(__SANITIZE_ADDRESS__)
// The leak check runs when the tests are done but before the process ends:
// at exit the graphics driver's libraries are unloaded, and what they still
// held would look lost.
class CLeakCheckBeforeExit : public ::testing::Environment {
public:
    void TearDown() override { __lsan_do_leak_check(); }
};
const ::testing::Environment* const LEAK_CHECK = ::testing::AddGlobalTestEnvironment(new CLeakCheckBeforeExit);
#endif

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Writes a file the way an exporter does: a new file put in place at once.
void ReplaceFile(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::path part = path.string() + ".part";
    std::ofstream(part, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    std::filesystem::rename(part, path);
}

int64_t VertexCount(const CCharacterBase& object) {
    const CRenderModel* model = object.m_currentRenderModel;
    int64_t vertices = 0;
    for (int64_t i = 0; model && i < model->m_meshes->m_count; ++i) vertices += static_cast<int64_t>(model->Mesh(i)->m_vertices.size());
    return vertices;
}

int64_t UsedSlots(const CRenderer& renderer) {
    int64_t used = 0;
    if (renderer.HasDevice())
        for (std::uint64_t slot = 0; slot < CDescriptorAllocator::HEAP_SLOTS; ++slot) used += renderer.Descriptors().IsUsed(slot);
    return used;
}

class ModelWatch : public ::testing::Test {
protected:
    void SetUp() override {
        if (!CAppOverContent::HasContent()) GTEST_SKIP() << "no generated content in " << QR_RUN_DIR;
        setenv("VK_INSTANCE_LAYERS", "VK_LAYER_KHRONOS_validation", 0);
#if defined(__SANITIZE_ADDRESS__)
        // The CPU device compiles shaders to machine code at run time, whose
        // own allocations the leak check cannot attribute; under the
        // sanitizer the reloads run without a device (the GPU side's slots are
        // checked by the plain build of these tests).
        setenv("QR_GPU_DEVICE", "none", 1);
#endif
        CAppOverContent::CopyContent(m_dir.Path());
        CCommandLine options;
        options.m_watch = true;
        [[maybe_unused]] CStartUpOutsideLeakCheck startUp;
        ASSERT_TRUE(m_run.Start(m_dir.Path(), options));
        ASSERT_NE(m_run.App().Watcher(), nullptr);
        m_run.PumpFor(std::chrono::milliseconds(200));  // the first paint opens the title's font
    }

    CCharacterBase& Object(const char16_t* name) { return *m_run.Registry().FindObject(name); }
    uint64_t Ticks() { return m_run.App().View()->FrameCount(); }

    CTempDir m_dir;
    CAppOverContent m_run;
};

TEST_F(ModelWatch, AReplacedModelShowsInItsObjectAndEveryFenceSectionWhileTicksRunOn) {
    int64_t hutVertices = 0, fenceVertices = 0;
    float hutPosition[3];
    float sectionPosition[3];
    {
        std::lock_guard<std::mutex> lock(m_run.SceneLock());
        hutVertices = VertexCount(Object(u"KOYA"));
        fenceVertices = VertexCount(Object(u"SAKU"));
        std::copy(Object(u"KOYA").Position(), Object(u"KOYA").Position() + 3, hutPosition);
        std::copy(Object(u"SAKU7").Position(), Object(u"SAKU7").Position() + 3, sectionPosition);
    }
    ASSERT_NE(hutVertices, fenceVertices);
    // The hut becomes a fence section, the fence a hut (each brings its own collider and textures).
    std::string hut = ReadFile(m_dir / "model" / "koya.mdl"), fence = ReadFile(m_dir / "model" / "saku.mdl");
    ReplaceFile(m_dir / "model" / "koya.mdl", fence);
    ReplaceFile(m_dir / "model" / "saku.mdl", hut);

    ASSERT_TRUE(m_run.PumpUntil([&] { return VertexCount(Object(u"KOYA")) == fenceVertices &&
                                             VertexCount(Object(u"SAKU")) == hutVertices; }))
        << "the new models did not arrive";
    uint64_t ticksAfterReload = 0;
    {
        std::lock_guard<std::mutex> lock(m_run.SceneLock());
        ticksAfterReload = Ticks();
        const CCharacterBase& koya = Object(u"KOYA");
        for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(koya.Position()[i], hutPosition[i]) << "the hut moved, axis " << i;
        EXPECT_FLOAT_EQ(koya.m_currentRenderModel->m_scale[0], 1.6f);
        // Every section shares the fence's new meshes and keeps its own place.
        const CRenderModel* fenceModel = Object(u"SAKU").m_currentRenderModel;
        for (int n = 1; n <= 17; ++n) {
            std::u16string name = u"SAKU";
            for (char digit : std::to_string(n)) name += static_cast<char16_t>(digit);
            CCharacterBase* section = m_run.Registry().FindObject(name);
            ASSERT_NE(section, nullptr);
            EXPECT_EQ(section->m_currentRenderModel->m_meshes, fenceModel->m_meshes) << "SAKU" << n;
        }
        for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(Object(u"SAKU7").Position()[i], sectionPosition[i]);
    }
    EXPECT_EQ(m_run.App().Watcher()->Failures(), 0);
    EXPECT_TRUE(m_run.PumpUntil([&] { return Ticks() > ticksAfterReload + 3; })) << "the ticks stopped";
}

TEST_F(ModelWatch, AModelCutOffWhileWrittenKeepsTheOldOne) {
    int64_t vertices = 0;
    const CRenderModel* before = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_run.SceneLock());
        vertices = VertexCount(Object(u"MABU1"));
        before = Object(u"MABU1").m_currentRenderModel;
    }
    std::string player = ReadFile(m_dir / "model" / "mabu.mdl");
    ReplaceFile(m_dir / "model" / "mabu.mdl", player.substr(0, player.size() / 2));
    ASSERT_TRUE(m_run.PumpUntil([&] { return m_run.App().Watcher()->Attempts() >= 1; })) << "no reload was tried";
    std::lock_guard<std::mutex> lock(m_run.SceneLock());
    EXPECT_EQ(m_run.App().Watcher()->Failures(), 1);
    EXPECT_EQ(Object(u"MABU1").m_currentRenderModel, before);
    EXPECT_EQ(VertexCount(Object(u"MABU1")), vertices);
}

// Each failure the reloader names, with the model kept.
TEST_F(ModelWatch, EveryKindOfBadFileIsRefusedWithItsReason) {
    struct CBadFile {
        const char* m_file;
        std::string m_bytes;
        const char* m_reasonHas;
    };
    std::string clip = ReadFile(m_dir / "model" / "mabu_walk.ani");
    const CBadFile cases[] = {
        {"mabu.mdl", "MODEL_ID\nmabu\n", "no geometry"},
        {"mabu_walk.ani", clip.substr(0, clip.size() / 2), "ends inside a ANIMATION block"},
        {"mabu_walk.ani", ReadFile(m_dir / "model" / "dezuv_walk.ani"), "not a clip of model"},
        {"mabu.cdr", "MODEL_ID\nmabu\nGEOMETRY_BEGIN\nGEOMETRY_ID x\n", "ends inside a GEOMETRY block"},
        {"mabu.png", "not an image", "cannot be read as an image"},
    };
    const CModelSource* player = nullptr;
    for (const CModelSource& source : m_run.Registry().m_sources)
        if (source.m_modelPath == u"./model/mabu.mdl") player = &source;
    ASSERT_NE(player, nullptr);
    for (const CBadFile& bad : cases) {
        std::filesystem::path path = m_dir / "model" / bad.m_file;
        std::string good = ReadFile(path);
        ReplaceFile(path, bad.m_bytes);
        std::lock_guard<std::mutex> lock(m_run.SceneLock());
        const CRenderModel* before = Object(u"MABU1").m_currentRenderModel;
        std::string problem;
        EXPECT_FALSE(ReloadModel(m_run.Registry(), *player, &problem)) << bad.m_file;
        EXPECT_NE(problem.find(bad.m_reasonHas), std::string::npos) << bad.m_file << ": " << problem;
        EXPECT_EQ(Object(u"MABU1").m_currentRenderModel, before);
        ReplaceFile(path, good);
    }
}

// Models reloaded a hundred times over, the ticks running:
// the descriptor slots in use come back to their count, and under
// AddressSanitizer nothing leaks or is touched after it was freed.
TEST_F(ModelWatch, AHundredReloadsLeaveNothingBehind) {
    CRenderer& renderer = *m_run.App().View()->Renderer();
    int64_t slots = 0;
    {
        std::lock_guard<std::mutex> lock(m_run.SceneLock());
        slots = UsedSlots(renderer);
    }
    // The small models, for time: the stick (a character with clips, collider
    // and texture) and the fence (with its seventeen instances).
    std::vector<CModelSource> sources;
    for (const CModelSource& source : m_run.Registry().m_sources)
        if (source.m_modelPath == u"./model/mabu_stick.mdl" || source.m_modelPath == u"./model/saku.mdl")
            sources.push_back(source);
    ASSERT_EQ(sources.size(), 2u);
    for (int round = 0; round < 100; ++round) {
        const CModelSource& source = sources[static_cast<size_t>(round) % sources.size()];
        std::lock_guard<std::mutex> lock(m_run.SceneLock());
        std::string problem;
        ASSERT_TRUE(ReloadModel(m_run.Registry(), source, &problem)) << problem;
    }
    uint64_t ticks = 0;
    {
        std::lock_guard<std::mutex> lock(m_run.SceneLock());
        EXPECT_EQ(UsedSlots(renderer), slots);
        ticks = Ticks();
    }
    EXPECT_TRUE(m_run.PumpUntil([&] { return Ticks() > ticks + 2; }));
    EXPECT_EQ(m_run.App().Watcher()->Attempts(), 0) << "the watcher saw changes that nobody made";
}

}  // namespace
