// Shader files that are missing or damaged: the pipeline that needs them is
// left out, everything else works, and frames are still presented.
#include "GpuTestFixture.h"
#include "RenderTestScenes.h"

#include <fstream>

namespace fs = std::filesystem;

namespace {

// Each way a shader file is spoiled in the copy before the renderer starts.
enum class Damage { Missing, Truncated, Garbage };

struct CCase {
    const char* m_file;
    Damage m_damage;
    // m_pipeline matches the k of the HasPipeline loop, which counts from 1, so 0 would name no
    // pipeline.
    int m_pipeline;  // 1-based
};

// Each test copies the run directory's shader folder into a temporary folder named by the process
// id, damages one copy, and works from there, so the run directory's files stay whole.
class CShaderFiles : public CGpuTest, public ::testing::WithParamInterface<CCase> {
protected:
    void SetUp() override {
        CGpuTest::SetUp();
        m_dir = fs::temp_directory_path() / ("qr_shaders_" + std::to_string(::getpid()));
        fs::create_directories(m_dir / "shader");
        for (const auto& entry : fs::directory_iterator(RunDirectory() / "shader"))
            fs::copy_file(entry.path(), m_dir / "shader" / entry.path().filename(), fs::copy_options::overwrite_existing);
        // The working directory moves to the copy before the test body calls StartRenderer.
        fs::current_path(m_dir);
    }
    void ReleaseScene() override { m_models.clear(); }
    void TearDown() override {
        CGpuTest::TearDown();
        // The base teardown runs before the folder is removed.
        fs::remove_all(m_dir);
    }
    void Damage(const CCase& c) {
        fs::path file = m_dir / "shader" / c.m_file;
        if (c.m_damage == Damage::Missing) {
            fs::remove(file);
        } else if (c.m_damage == Damage::Truncated) {
            // Halved, then rounded down to whole 4-byte words: a 1030-byte file becomes 515, then
            // 512 bytes.
            fs::resize_file(file, fs::file_size(file) / 2 / 4 * 4);
        } else {
            // The file is truncated and replaced by plain text.
            std::ofstream(file, std::ios::binary | std::ios::trunc) << "not a shader at all, but a text of 44 bytes.";
        }
    }

    fs::path m_dir;
    std::vector<std::unique_ptr<CRenderModel>> m_models;
};

}  // namespace

TEST_P(CShaderFiles, LeaveTheirPipelineOutAndFramesStillPresent) {
    const CCase& c = GetParam();
    Damage(c);
    CRenderer& r = StartRenderer();
    ASSERT_TRUE(r.HasDevice());
    r.SetColliderOverlay(true);  // so that the overlay's pipelines are built too
    r.PrepareOverlay();
    // Exactly one pipeline, the damaged file's, is absent; every other index from 1 to
    // PIPELINE_COUNT must still be built.
    for (int k = 1; k <= CRenderer::PIPELINE_COUNT; ++k)
        EXPECT_EQ(!r.HasPipeline(static_cast<CRenderer::Pipeline>(k)), k == c.m_pipeline) << "pipeline " << k;

    auto ground = render_test::MakeGround(5.0f, {0.5f, 0.5f, 0.5f});
    auto hero = render_test::MakeBox("HERO", 0.5f, 0.5f, 0.5f, {0.2f, 0.2f, 0.9f}, "", true);
    m_models.push_back(render_test::Place(r, *ground, 0, 0));
    m_models.push_back(render_test::Place(r, *hero, 0, 0));
    const float eye[3] = {-5, 0, 5}, target[3] = {0, 0, 0};
    CCamera cam = render_test::MakeViewCamera(eye, target);
    // The ground goes in the first list and the hero box in the second, drawn twice before the
    // presented picture is read.
    render_test::RenderFrame(r, cam, {m_models[0].get()}, {m_models[1].get()});
    render_test::RenderFrame(r, cam, {m_models[0].get()}, {m_models[1].get()});
    platform::gdi::CBitmap picture;
    ASSERT_TRUE(r.ReadPresented(picture));
    std::uint32_t corner = picture.Pixel(0, 0);  // the sky, where nothing is drawn
    if (c.m_pipeline == 2)
        EXPECT_EQ(corner, 0xFF333333u) << "without the composite the back buffer keeps its clear colour";
    else
        EXPECT_EQ(corner, 0xFFCCCCCCu);
}

// Each case spoils one file: two missing, one truncated, two overwritten with text.
INSTANTIATE_TEST_SUITE_P(Damaged, CShaderFiles,
                         ::testing::Values(CCase{"ps6.spv", Damage::Missing, 6}, CCase{"vs1.spv", Damage::Missing, 1},
                                           CCase{"vs5.spv", Damage::Truncated, 5}, CCase{"ps2.spv", Damage::Garbage, 2},
                                           CCase{"vs4.spv", Damage::Garbage, 4}));

// The allocator hands out the lowest free slot, so freed slots come back in ascending order before
// new ones.
TEST(DescriptorSlots, LowestFreeFirstReusedWhenFreedAndBoundedByTheHeap) {
    CDescriptorAllocator slots;
    std::uint64_t slot = 99;
    for (std::uint64_t expected = 0; expected < 8; ++expected) {
        ASSERT_TRUE(slots.Allocate(&slot));
        EXPECT_EQ(slot, expected);
    }
    slots.Free(5);
    slots.Free(2);
    slots.Free(2);     // twice: no effect
    slots.Free(5000);  // outside the heap: ignored
    ASSERT_TRUE(slots.Allocate(&slot));
    EXPECT_EQ(slot, 2u);
    ASSERT_TRUE(slots.Allocate(&slot));
    EXPECT_EQ(slot, 5u);
    ASSERT_TRUE(slots.Allocate(&slot));
    // With 2 and 5 taken again, the lowest free slot is the first never used: 8.
    EXPECT_EQ(slot, 8u);
    // Drains the heap; slot keeps the last value Allocate wrote.
    while (slots.Allocate(&slot)) {
    }
    EXPECT_EQ(slot, CDescriptorAllocator::HEAP_SLOTS - 1) << "the last slot handed out is the heap's last";
    std::uint64_t untouched = 12345;
    EXPECT_FALSE(slots.Allocate(&untouched));
    EXPECT_EQ(untouched, 12345u) << "a full heap leaves the caller's slot as it was";
    EXPECT_FALSE(slots.IsUsed(CDescriptorAllocator::HEAP_SLOTS));
}
