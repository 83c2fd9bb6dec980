// Model files to drawn, posed, placed scene objects on the real Vulkan
// device: a skinned, textured box with a two-bone skeleton, its clip and its
// colliders are written as files, loaded through the registry, placed with its
// setters and rendered through the real passes; and a model full of faults
// loads and draws without a validation message.
#include "GpuTestFixture.h"
#include "RenderTestScenes.h"

#include "assets/AnimationFileWriter.h"
#include "assets/CColliderSet.h"
#include "assets/ModelFileWriter.h"
#include "game/CCharacterBase.h"
#include "game/CModelRegistry.h"
#include "game/ModelLoading.h"
#include "render/CRenderModel.h"

#include <filesystem>
#include <fstream>

using namespace render_test;

namespace {

struct CPixel {
    int x, y;
};

// The texture's four quarters, as the picture shows them (top row first).
constexpr uint32_t TOP_LEFT = 0xE02020, TOP_RIGHT = 0x20E020, BOTTOM_LEFT = 0x2020E0, BOTTOM_RIGHT = 0xE0E020;

class CModelOnGpu : public CGpuTest {
protected:
    void SetUp() override {
        CGpuTest::SetUp();
        m_dir = std::filesystem::temp_directory_path() / ("qr_model_gpu_" + std::to_string(::getpid()));
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
        StartRenderer();
        m_registry = std::make_unique<CModelRegistry>(m_renderer.get());
    }
    void ReleaseScene() override {
        m_registry.reset();
        m_ground.reset();
    }
    void TearDown() override {
        CGpuTest::TearDown();
        std::filesystem::remove_all(m_dir);
    }

    // A skinned box with the four-quarter texture, the BODY bone's clip that
    // grows it to 1.6 times its size at 1 s, and the fixture's colliders.
    void WriteHero() {
        auto model = MakeBox("HERO", 0.6f, 0.6f, 0.6f, {1, 1, 1}, "hero.bmp", true);
        for (int64_t b = 0; b < model->m_bones->m_count; ++b) {
            SetIdentity(model->m_bones->PointerAt<CBone>(b)->m_jointMatrix);
            SetIdentity(model->m_bones->PointerAt<CBone>(b)->m_invBindMatrix);
        }
        model->m_colliderFilePath.Assign(u"hero.cdr");
        ASSERT_TRUE(assets::WriteModelFile(*model, (m_dir / "hero.mdl").u16string()));
        ASSERT_TRUE(WriteBmp((m_dir / "hero.bmp").string(), 64, 64, [](int x, int y) {
            return y < 32 ? (x < 32 ? TOP_LEFT : TOP_RIGHT) : (x < 32 ? BOTTOM_LEFT : BOTTOM_RIGHT);
        }));
        std::filesystem::copy_file(std::filesystem::path(QR_TEST_DATA_DIR) / "assets" / "colliders.cdr", m_dir / "hero.cdr");

        CAnimation clip;
        clip.m_id.Assign(u"GROW");
        auto* track = new CAnimationTrack();
        track->m_target.Assign(u"BODY");
        for (float time : {0.0f, 1.0f}) track->m_keyTimes->AppendValue(time);
        float pose[16];
        StoreAsModelMatrix(pose, matrix::Identity());
        track->m_poseMatrices->Append(pose);
        StoreAsModelMatrix(pose, matrix::Scaling(1.6f, 1.6f, 1.6f));
        track->m_poseMatrices->Append(pose);
        clip.m_tracks->AppendPointer(track);
        ASSERT_TRUE(assets::WriteAnimationFile(*model, clip, (m_dir / "grow.ani").u16string()));
    }

    CCharacterBase* Load(const std::u16string& name, const std::string& file) {
        auto object = std::make_unique<CCharacterBase>();
        EXPECT_TRUE(LoadModel(object.get(), m_renderer.get(), (m_dir / file).u16string(), name, 0));
        m_registry->m_characters->PushBack(object.get());
        return object.release();
    }

    // One frame of the view's order over the registry's objects that are visible.
    platform::gdi::CBitmap Frame(CCamera& camera) {
        std::vector<CRenderModel*> characters, scenery;
        m_registry->ForEachObject([&](CCharacterBase* object) {
            object->m_currentRenderModel->UpdatePose();
            if (object->m_isVisible) characters.push_back(object->m_currentRenderModel);
        });
        scenery.push_back(m_ground.get());
        RenderFrame(*m_renderer, camera, scenery, characters);
        platform::gdi::CBitmap picture;
        EXPECT_TRUE(m_renderer->ReadPresented(picture));
        return picture;
    }

    static CPixel Project(const CCamera& cam, float x, float y, float z) {
        const float point[4] = {x, y, z, 1.0f};
        float view[4], clip[4];
        matrix::TransformRow(point, cam.ViewMatrix(), view);
        matrix::TransformRow(view, cam.ProjMatrix(), clip);
        return CPixel{static_cast<int>((clip[0] / clip[3] * 0.5f + 0.5f) * 1920.0f),
                      static_cast<int>((0.5f - clip[1] / clip[3] * 0.5f) * 1080.0f)};
    }
    static uint32_t At(const platform::gdi::CBitmap& picture, CPixel p) {
        EXPECT_TRUE(p.x >= 0 && p.x < picture.Width() && p.y >= 0 && p.y < picture.Height()) << p.x << "," << p.y;
        if (p.x < 0 || p.x >= picture.Width() || p.y < 0 || p.y >= picture.Height()) return 0;
        return picture.Pixel(p.x, p.y) & 0xFFFFFFu;
    }
    // The strongest of red, green and blue: 0, 1 or 2.
    static int Dominant(uint32_t c) {
        int r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
        return r >= g && r >= b ? 0 : (g >= b ? 1 : 2);
    }

    std::filesystem::path m_dir;
    std::unique_ptr<CModelRegistry> m_registry;
    std::unique_ptr<CModelData> m_groundData = MakeGround(10.0f, {0.5f, 0.5f, 0.5f});
    std::unique_ptr<CRenderModel> m_ground;
};

TEST_F(CModelOnGpu, ASkinnedTexturedModelIsPlacedTexturedLitAndPosed) {
    ASSERT_TRUE(m_renderer->HasDevice());
    m_ground = Place(*m_renderer, *m_groundData, 0, 0);
    WriteHero();
    CCharacterBase* hero = Load(u"HERO", "hero.mdl");
    m_registry->LoadAnimation((m_dir / "grow.ani").u16string(), u"GROW", u"HERO", 0);
    m_registry->PrepareAnimations(u"HERO");
    ASSERT_TRUE(m_registry->SetPosition(u"HERO", 0.0f, 1.0f, 0.0f));
    EXPECT_GT(hero->m_currentColliders->m_colliders->m_count, 0);

    // Seen from -x: the -x face shows the picture upright and unmirrored.
    const float eye[3] = {-6.0f, 1.0f, 1.5f}, target[3] = {0.0f, 1.0f, 0.4f};
    CCamera camera = MakeViewCamera(eye, target);
    ASSERT_TRUE(hero->SwitchAnimation(u"GROW", 0, 1.0f, 0, 1));
    hero->m_currentRenderModel->m_frameCounter = 0;
    platform::gdi::CBitmap atRest = Frame(camera);
    // Face -x spans y 0.4 .. 1.6 and z 0 .. 1.2 at x = -0.6; +y is on the left.
    struct Quarter {
        float y, z;
        uint32_t colour;
    } quarters[] = {{1.3f, 0.9f, TOP_LEFT}, {0.7f, 0.9f, TOP_RIGHT}, {1.3f, 0.3f, BOTTOM_LEFT}, {0.7f, 0.3f, BOTTOM_RIGHT}};
    for (const Quarter& q : quarters) {
        uint32_t seen = At(atRest, Project(camera, -0.6f, q.y, q.z));
        if (q.colour == BOTTOM_RIGHT)  // yellow: red and green both well above blue
            EXPECT_LT(seen & 0xFF, ((seen >> 8) & 0xFF) / 2) << std::hex << seen;
        else
            EXPECT_EQ(Dominant(seen), Dominant(q.colour)) << std::hex << seen << " for " << q.colour;
    }
    // Lit: the face towards the light (-x, the light at (-15, 15, 15)) is not black.
    uint32_t lit = At(atRest, Project(camera, -0.6f, 1.3f, 0.9f));
    EXPECT_GT(((lit >> 16) & 0xFF) + ((lit >> 8) & 0xFF) + (lit & 0xFF), 120u);

    // At 1 s the bone has grown the box: a point just above its rest top is covered.
    CPixel aboveTop = Project(camera, -0.6f, 1.0f, 1.5f);
    hero->m_currentRenderModel->m_frameCounter = 40;  // 0.8 s of clip time at speed 1: scale 1.48
    platform::gdi::CBitmap grown = Frame(camera);
    EXPECT_NE(At(atRest, aboveTop), At(grown, aboveTop));

    // Hidden: neither drawn nor throwing a shadow, so the ground looks as without it.
    hero->m_isVisible = 0;
    platform::gdi::CBitmap hidden = Frame(camera);
    m_registry->SetPosition(u"HERO", 0.0f, 50.0f, 0.0f);  // far away: the empty scene
    platform::gdi::CBitmap empty = Frame(camera);
    int differing = 0;
    for (int y = 0; y < 1080; y += 8)
        for (int x = 0; x < 1920; x += 8) differing += (hidden.Pixel(x, y) != empty.Pixel(x, y));
    EXPECT_EQ(differing, 0);
}

// A broken texture, an index outside its source, a palette of 400 bones and
// a missing collider file: the model loads and draws, and the validation
// layer has nothing to say (checked by the fixture).
TEST_F(CModelOnGpu, AModelFullOfFaultsLoadsAndDraws) {
    ASSERT_TRUE(m_renderer->HasDevice());
    m_ground = Place(*m_renderer, *m_groundData, 0, 0);
    auto model = MakeBox("FAULTY", 0.5f, 0.5f, 0.5f, {0.8f, 0.4f, 0.1f}, "broken.png", true);
    CPolygonData* polygons = model->m_geometries->PointerAt<CGeometry>(0)->m_polygons->PointerAt<CPolygonData>(0);
    for (int32_t index : {0, 999999, 2}) {
        polygons->m_vertexIndices->AppendValue(index);
        polygons->m_normalIndices->AppendValue(0);
        polygons->m_texcoordIndices->AppendValue(0);
    }
    CBone* root = model->m_bones->PointerAt<CBone>(0);
    for (int b = 0; b < 400; ++b) AddBone(*model, "EXTRA" + std::to_string(b), root);
    model->m_colliderFilePath.Assign(u"missing.cdr");
    ASSERT_TRUE(assets::WriteModelFile(*model, (m_dir / "faulty.mdl").u16string()));
    std::ofstream(m_dir / "broken.png", std::ios::binary) << "\x89PNG\r\n\x1a\nnot really";

    CCharacterBase* faulty = Load(u"FAULTY", "faulty.mdl");
    EXPECT_EQ(faulty->m_currentRenderModel->m_bones->m_count, 402);
    EXPECT_EQ(faulty->m_currentColliders->m_colliders->m_count, 0);
    const float eye[3] = {-5.0f, 0.0f, 3.0f}, target[3] = {0.0f, 0.0f, 0.5f};
    CCamera camera = MakeViewCamera(eye, target);
    platform::gdi::CBitmap picture = Frame(camera);
    EXPECT_NE(At(picture, Project(camera, -0.5f, 0.0f, 0.5f)), At(picture, Project(camera, 0.0f, 2.0f, 0.0f)));
}

}  // namespace
