// The game's picture at full render scale, pinned to the bit: the scene
// script's world (a fixed seed, a few ticks into its clips) drawn at the
// default view's size from two of the player's spots, in the layout the
// view gets on the CPU device and in the largest layout, each hashed. The
// hashes were taken before the frame's road was reshaped (the scene handed
// over as data, the renderer sizing itself); a change that moves a single
// pixel of the picture fails here and must say why.
#include "GpuTestFixture.h"
#include "RenderTestScenes.h"

#include "game/CCharacterBase.h"
#include "game/CGameWorld.h"
#include "game/CModelRegistry.h"
#include "game/FrameTick.h"
#include "game/SceneScript.h"
#include "render/DrawList.h"

#include <cstdio>
#include <filesystem>

namespace {

void CollectVisible(const CList* list, std::vector<CRenderModel*>& out) {
    for (std::int32_t p = 1; p <= list->m_count; ++p) {
        CCharacterBase* object = list->ItemAt<CCharacterBase>(p);
        if (object && object->m_isVisible == 1 && object->m_currentRenderModel) out.push_back(object->m_currentRenderModel);
    }
}

std::uint64_t Fnv1a(const platform::gdi::CBitmap& image) {
    std::uint64_t hash = 1469598103934665603ull;
    for (std::int32_t y = 0; y < image.Height(); ++y)
        for (std::int32_t x = 0; x < image.Width(); ++x) {
            std::uint32_t pixel = image.Pixel(x, y) & 0xFFFFFFu;  // alpha is the window's business
            for (int b = 0; b < 3; ++b) hash = (hash ^ ((pixel >> (8 * b)) & 0xFFu)) * 1099511628211ull;
        }
    return hash;
}

class CGamePicture : public CGpuTest {
protected:
    void ReleaseScene() override {
        m_registry.reset();
        m_world.reset();
    }

    // The picture from the player's spot (x, y): the camera five behind and
    // five up, looking at the player lifted by 1, as the game places it.
    std::uint64_t PictureHash(bool viewLayout, float x, float y) {
        CRenderer& r = viewLayout ? StartRendererForView(VIEW_WIDTH, VIEW_HEIGHT) : StartRenderer();
        m_registry = std::make_unique<CModelRegistry>(&r);
        CGameWorld world(20261217);
        world.ConnectTo(*m_registry);
        BuildScene(*m_registry, world);
        for (int tick = 0; tick < 12; ++tick) RunLogicTick(*m_registry);
        std::vector<CRenderModel*> scenery, characters;
        CollectVisible(m_registry->m_scenery, scenery);
        CollectVisible(m_registry->m_characters, characters);
        const float eye[3] = {x - 5.0f, y, 5.0f}, target[3] = {x, y, 1.0f};
        CCamera cam = render_test::MakeViewCamera(eye, target);
        cam.m_aspect = static_cast<float>(VIEW_WIDTH) / VIEW_HEIGHT;
        render_test::RenderFrame(r, cam, scenery, characters);
        platform::gdi::CBitmap picture;
        EXPECT_TRUE(r.ReadPresented(picture));
        if (const char* dump = std::getenv("QR_TEST_PICTURE")) {
            std::string path = std::string(dump) + (viewLayout ? "-view" : "-largest") + std::to_string(static_cast<int>(x)) + ".bmp";
            render_test::WriteBmp(path, picture.Width(), picture.Height(), [&](int px, int py) { return picture.Pixel(px, py) & 0xFFFFFFu; });
        }
        std::uint64_t hash = Fnv1a(picture);
        std::printf("picture %s at (%g, %g): %dx%d hash %016llx\n", viewLayout ? "view" : "largest", x, y, picture.Width(),
                    picture.Height(), static_cast<unsigned long long>(hash));
        ReleaseScene();
        m_renderer.reset();
        return hash;
    }

    // The game's scene in the view's layout, ready to draw from the start spot.
    CCamera StartScene() {
        CRenderer& r = StartRendererForView(VIEW_WIDTH, VIEW_HEIGHT);
        m_registry = std::make_unique<CModelRegistry>(&r);
        m_world = std::make_unique<CGameWorld>(20261217);
        m_world->ConnectTo(*m_registry);
        BuildScene(*m_registry, *m_world);
        for (int tick = 0; tick < 12; ++tick) RunLogicTick(*m_registry);
        const float eye[3] = {-5.0f, 0.0f, 5.0f}, target[3] = {0.0f, 0.0f, 1.0f};
        CCamera cam = render_test::MakeViewCamera(eye, target);
        cam.m_aspect = static_cast<float>(VIEW_WIDTH) / VIEW_HEIGHT;
        return cam;
    }
    // One frame of every visible object, with their collider shapes when asked.
    platform::gdi::CBitmap Frame(const CCamera& cam, bool colliders, bool silhouettes = true) {
        CDrawList draws;
        for (auto [list, layer] : {std::pair{m_registry->m_scenery, CDrawList::Layer::Scenery},
                                   {m_registry->m_characters, CDrawList::Layer::Characters}})
            for (std::int32_t p = 1; p <= list->m_count; ++p) {
                CCharacterBase* object = list->ItemAt<CCharacterBase>(p);
                if (!object || object->m_isVisible != 1 || !object->m_currentRenderModel) continue;
                draws.Add(layer, *object->m_currentRenderModel, silhouettes ? object->m_silhouette : nullptr);
                if (colliders && object->m_currentColliders) draws.AddColliders(*object->m_currentColliders);
            }
        m_renderer->SetColliderOverlay(colliders);
        m_renderer->RenderFrame(cam.FrameView(), draws);
        platform::gdi::CBitmap picture;
        EXPECT_TRUE(m_renderer->ReadPresented(picture));
        return picture;
    }

    static constexpr std::int32_t VIEW_WIDTH = 1363, VIEW_HEIGHT = 731;
    std::unique_ptr<CGameWorld> m_world;
    std::unique_ptr<CModelRegistry> m_registry;
};

}  // namespace

TEST_F(CGamePicture, FullScalePictureIsUnchanged) {
    if (!std::filesystem::exists(RunDirectory() / "model" / "mabu.mdl")) GTEST_SKIP() << "no generated content";
    struct CCase {
        bool m_viewLayout;
        float m_x, m_y;
        std::uint64_t m_hash;
    } cases[] = {
        {true, 0.0f, 0.0f, 0xf48801fa70d0a8a8ull},
        {true, 1.5f, 2.5f, 0xd7d4966fec2f07b6ull},
        {false, 0.0f, 0.0f, 0x225ad9f0510b00f7ull},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(std::string(c.m_viewLayout ? "view" : "largest") + " layout at " + std::to_string(c.m_x));
        EXPECT_EQ(PictureHash(c.m_viewLayout, c.m_x, c.m_y), c.m_hash);
    }
}

namespace {

struct CPoint2 {
    int x, y;
};
CPoint2 Project(const CCamera& cam, const float p[3], int width, int height) {
    const float point[4] = {p[0], p[1], p[2], 1.0f};
    float view[4], clip[4];
    matrix::TransformRow(point, cam.ViewMatrix(), view);
    matrix::TransformRow(view, cam.ProjMatrix(), clip);
    return {static_cast<int>((clip[0] / clip[3] * 0.5f + 0.5f) * static_cast<float>(width)),
            static_cast<int>((0.5f - clip[1] / clip[3] * 0.5f) * static_cast<float>(height))};
}

}  // namespace

// The overlay lays translucent green over the collider shapes, where the
// collision update moved them, and nowhere else; switched off again, the
// picture is the one without it to the bit.
TEST_F(CGamePicture, ColliderOverlayShowsTheShapesWhereTheyAreAndLeavesNoTrace) {
    if (!std::filesystem::exists(RunDirectory() / "model" / "mabu.mdl")) GTEST_SKIP() << "no generated content";
    CCamera cam = StartScene();
    platform::gdi::CBitmap plain = Frame(cam, false);
    platform::gdi::CBitmap overlaid = Frame(cam, true);
    platform::gdi::CBitmap after = Frame(cam, false);
    ASSERT_EQ(overlaid.Width(), plain.Width());
    EXPECT_EQ(Fnv1a(plain), 0xf48801fa70d0a8a8ull) << "the picture without the overlay is the game's";
    EXPECT_EQ(Fnv1a(after), Fnv1a(plain)) << "switched off, the overlay leaves no trace";
    if (const char* dump = std::getenv("QR_TEST_PICTURE"))
        render_test::WriteBmp(std::string(dump) + "-colliders.bmp", overlaid.Width(), overlaid.Height(),
                              [&](int px, int py) { return overlaid.Pixel(px, py) & 0xFFFFFFu; });

    // Every primitive shape of the player and the enemy: its centre turns greener.
    int shapes = 0;
    for (const char16_t* name : {u"MABU1", u"DEZUV"}) {
        const CColliderSet* set = m_registry->FindObject(name)->m_currentColliders;
        ASSERT_NE(set, nullptr);
        for (int64_t i = 0; i < set->m_colliders->m_count; ++i) {
            const CCollider* collider = set->m_colliders->PointerAt<CCollider>(i);
            if (collider->m_type == COLLIDER_TYPE_MESH) continue;
            CPoint2 at = Project(cam, collider->m_worldPoints[0].m_position, plain.Width(), plain.Height());
            if (at.x < 0 || at.y < 0 || at.x >= plain.Width() || at.y >= plain.Height()) continue;
            std::uint32_t before = plain.Pixel(at.x, at.y), with = overlaid.Pixel(at.x, at.y);
            int greener = (static_cast<int>(platform::gdi::GreenOf(with)) - platform::gdi::RedOf(with)) -
                          (static_cast<int>(platform::gdi::GreenOf(before)) - platform::gdi::RedOf(before));
            EXPECT_GT(greener, 20) << "shape " << i << " at " << at.x << "," << at.y << std::hex << " " << before << " -> " << with;
            ++shapes;
        }
    }
    EXPECT_GE(shapes, 2);
    // The sky far above the field holds no shape.
    EXPECT_EQ(overlaid.Pixel(VIEW_WIDTH / 2, 2), plain.Pixel(VIEW_WIDTH / 2, 2));
}

// Behind the hut, seen by the game's own camera, Mabu shows as a flat blue
// silhouette with his outline; where nothing hides him, the silhouette
// changes no pixel (the start spot's picture is the one pinned above).
TEST_F(CGamePicture, BehindTheHutMabuShowsAsHisSilhouette) {
    if (!std::filesystem::exists(RunDirectory() / "model" / "mabu.mdl")) GTEST_SKIP() << "no generated content";
    CCamera cam = StartScene();
    EXPECT_EQ(Fnv1a(Frame(cam, false, true)), Fnv1a(Frame(cam, false, false))) << "nothing hides him at the start";

    // Into the gap behind the hut, as seen from the camera's side; the
    // logic settles him on the ground there and moves the camera after him.
    CCharacterBase* mabu = m_registry->FindObject(u"MABU1");
    mabu->PlaceAt(3.0f, -0.8f, 1.2f);
    for (int tick = 0; tick < 20; ++tick) RunLogicTick(*m_registry);
    std::copy(m_world->m_cameraEye, m_world->m_cameraEye + 3, cam.m_eye);
    std::copy(m_world->m_cameraTarget, m_world->m_cameraTarget + 3, cam.m_target);
    platform::gdi::CBitmap hidden = Frame(cam, false, false), shown = Frame(cam, false, true);
    if (const char* dump = std::getenv("QR_TEST_PICTURE")) {
        render_test::WriteBmp(std::string(dump) + "-behind-hut.bmp", shown.Width(), shown.Height(),
                              [&](int px, int py) { return shown.Pixel(px, py) & 0xFFFFFFu; });
        render_test::WriteBmp(std::string(dump) + "-behind-hut-without.bmp", hidden.Width(), hidden.Height(),
                              [&](int px, int py) { return hidden.Pixel(px, py) & 0xFFFFFFu; });
    }
    const float* at = mabu->m_currentRenderModel->m_position;
    ASSERT_NEAR(at[0], 3.0f, 0.01f) << "he stands where he was put";
    // His chest, and a ring of points around it inside his figure: the roof's
    // colour without the silhouette, turned towards his blue with it.
    const float chest[3] = {at[0], at[1], at[2] + 0.2f};
    CPoint2 centre = Project(cam, chest, shown.Width(), shown.Height());
    for (auto [dx, dy] : {std::pair{0, 0}, {-5, 6}, {5, 6}, {0, 12}}) {
        std::uint32_t before = hidden.Pixel(centre.x + dx, centre.y + dy), with = shown.Pixel(centre.x + dx, centre.y + dy);
        SCOPED_TRACE(std::to_string(dx) + "," + std::to_string(dy));
        EXPECT_GT(platform::gdi::RedOf(before), platform::gdi::BlueOf(before) + 80) << std::hex << before << " is not the roof";
        EXPECT_GT(static_cast<int>(platform::gdi::BlueOf(with)), platform::gdi::BlueOf(before) + 60) << std::hex << with;
        EXPECT_LT(platform::gdi::RedOf(with), platform::gdi::RedOf(before)) << std::hex << with;
    }
    // Away from him the two pictures agree.
    EXPECT_EQ(shown.Pixel(10, 10), hidden.Pixel(10, 10));
    EXPECT_EQ(shown.Pixel(centre.x + 200, centre.y + 150), hidden.Pixel(centre.x + 200, centre.y + 150));
}
