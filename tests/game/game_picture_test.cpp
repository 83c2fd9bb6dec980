// The game's picture at full render scale: the scene script's world (a
// fixed seed, a few ticks into its clips) drawn at the default view's size
// from two of the player's spots, in the layout the view gets on the CPU
// device and in the largest layout.
// - The largest layout is pinned to the bit (its hash). Last moved when the
//   shadow lookup took its place in the target in texels from the vertex
//   stage: 166 pixels by one level (rounding).
// - The view's layout is held against reference pictures taken before the
//   shadow target was kept between frames (tests/data/pictures, made by
//   tools/pictures/make_reference_pictures.sh): its shadow window is now a
//   little larger than the camera's fitted one, over a target that much
//   larger, so a shadow's edge may fall a texel to either side. Within a
//   small tolerance the picture is the same; a change a player would see
//   (a lost outline, a shadow gone or moved, another colour) fails here.
#include "GpuTestFixture.h"
#include "RenderTestScenes.h"
#include "RendererProbe.h"

#include "game/CCharacterBase.h"
#include "game/CGameWorld.h"
#include "game/CModelRegistry.h"
#include "game/FrameTick.h"
#include "game/SceneScript.h"
#include "platform/gdi/image.h"
#include "platform/gdi/upscale.h"
#include "render/DrawList.h"

#include <cstdio>
#include <cstdlib>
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

// How far a picture lies from a reference of the same size: the share of
// pixels whose largest channel differs by more than FAR_LEVELS, and the mean
// of that difference over all pixels, in levels of 255.
struct CPictureDistance {
    static constexpr int FAR_LEVELS = 24;
    double m_farShare = 1.0, m_meanLevels = 255.0;
};
CPictureDistance Distance(const platform::gdi::CBitmap& picture, const platform::gdi::CBitmap& reference) {
    CPictureDistance d;
    if (picture.Width() != reference.Width() || picture.Height() != reference.Height() || picture.IsEmpty()) return d;
    std::uint64_t far = 0, sum = 0;
    for (std::int32_t y = 0; y < picture.Height(); ++y)
        for (std::int32_t x = 0; x < picture.Width(); ++x) {
            std::uint32_t a = picture.Pixel(x, y), b = reference.Pixel(x, y);
            int largest = 0;
            for (int shift : {0, 8, 16})
                largest = std::max(largest, std::abs(static_cast<int>((a >> shift) & 0xFFu) - static_cast<int>((b >> shift) & 0xFFu)));
            far += largest > CPictureDistance::FAR_LEVELS;
            sum += static_cast<std::uint64_t>(largest);
        }
    const double count = static_cast<double>(picture.Width()) * picture.Height();
    d.m_farShare = static_cast<double>(far) / count;
    d.m_meanLevels = static_cast<double>(sum) / count;
    return d;
}

// The tolerance: a shadow edge a texel off moves a few thousandths of the
// view's pixels; anything a player would notice moves far more.
void ExpectNearReference(const platform::gdi::CBitmap& picture, const char* referenceName) {
    const std::filesystem::path path = std::filesystem::path(QR_TEST_DATA_DIR) / "pictures" / referenceName;
    platform::gdi::CBitmap reference = platform::image::LoadImageFile(path.u16string());
    ASSERT_FALSE(reference.IsEmpty()) << path;
    CPictureDistance d = Distance(picture, reference);
    std::printf("%s: %.4f %% of pixels more than %d levels off, mean %.3f levels\n", referenceName, 100.0 * d.m_farShare,
                CPictureDistance::FAR_LEVELS, d.m_meanLevels);
    EXPECT_LT(d.m_farShare, 0.004) << referenceName;
    EXPECT_LT(d.m_meanLevels, 0.4) << referenceName;
}

class CGamePicture : public CGpuTest {
protected:
    void ReleaseScene() override {
        m_registry.reset();
        m_world.reset();
    }

    // The picture from the player's spot (x, y): the camera five behind and
    // five up, looking at the player lifted by 1, as the game places it.
    platform::gdi::CBitmap Picture(bool viewLayout, float x, float y) {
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
        std::printf("picture %s at (%g, %g): %dx%d hash %016llx\n", viewLayout ? "view" : "largest", x, y, picture.Width(),
                    picture.Height(), static_cast<unsigned long long>(Fnv1a(picture)));
        ReleaseScene();
        m_renderer.reset();
        return picture;
    }

    // The game's scene in the view's layout, ready to draw from the start spot.
    CCamera StartScene() {
        CRenderer& r = StartRendererForView(VIEW_WIDTH, VIEW_HEIGHT);
        // At full scale whatever the machine's load: the controller would
        // otherwise shrink the picture after a few slow frames.
        r.HoldRenderScale(render_size::MAX_SCALE);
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
    EXPECT_EQ(Fnv1a(Picture(false, 0.0f, 0.0f)), 0x1d6655c809bddaf9ull) << "largest layout";
    ExpectNearReference(Picture(true, 0.0f, 0.0f), "start-view.png");
    ExpectNearReference(Picture(true, 1.5f, 2.5f), "midfield-view.png");
}

// The tolerance itself tells a picture a player would see as changed from
// the reference: without the characters' outline, with the shadows gone.
TEST(PictureDistance, TellsVisibleChangesFromShadowEdges) {
    const std::filesystem::path path = std::filesystem::path(QR_TEST_DATA_DIR) / "pictures" / "start-view.png";
    platform::gdi::CBitmap reference = platform::image::LoadImageFile(path.u16string());
    ASSERT_FALSE(reference.IsEmpty());
    EXPECT_EQ(Distance(reference, reference).m_farShare, 0.0);
    // Every ink pixel (dark, near the outline's colour) turned to its right neighbour's colour.
    platform::gdi::CBitmap noOutline = reference;
    int inked = 0;
    for (std::int32_t y = 0; y < reference.Height(); ++y)
        for (std::int32_t x = 0; x + 1 < reference.Width(); ++x) {
            std::uint32_t p = reference.Pixel(x, y);
            if (platform::gdi::RedOf(p) < 60 && platform::gdi::GreenOf(p) < 60 && platform::gdi::BlueOf(p) < 70) {
                noOutline.Row(y)[x] = reference.Pixel(x + 1, y);
                ++inked;
            }
        }
    EXPECT_GT(inked, 500);
    CPictureDistance d = Distance(noOutline, reference);
    EXPECT_TRUE(d.m_farShare >= 0.004 || d.m_meanLevels >= 0.4) << d.m_farShare << " " << d.m_meanLevels;
    // A picture a tenth brighter everywhere (the light changed).
    platform::gdi::CBitmap brighter = reference;
    for (std::int32_t y = 0; y < reference.Height(); ++y)
        for (std::int32_t x = 0; x < reference.Width(); ++x) {
            std::uint32_t p = reference.Pixel(x, y), q = 0xFF000000u;
            for (int shift : {0, 8, 16}) q |= std::min(255u, ((p >> shift) & 0xFFu) * 11 / 10) << shift;
            brighter.Row(y)[x] = q;
        }
    d = Distance(brighter, reference);
    EXPECT_TRUE(d.m_farShare >= 0.004 || d.m_meanLevels >= 0.4) << d.m_farShare << " " << d.m_meanLevels;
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
    ExpectNearReference(plain, "start-view.png");  // the picture without the overlay is the game's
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

// The scenery's shadow depths are kept between frames and only the
// characters' are drawn again: while the characters move under a still
// camera, the kept target gives the picture that drawing everything gives,
// to the bit; a camera that moves on within the kept window keeps it too,
// and one that leaves it draws the scenery again.
TEST_F(CGamePicture, KeptShadowsGiveThePictureOfAFullRedraw) {
    if (!std::filesystem::exists(RunDirectory() / "model" / "mabu.mdl")) GTEST_SKIP() << "no generated content";
    CCamera cam = StartScene();
    CRendererProbe probe(*m_renderer);
    Frame(cam, false);
    EXPECT_EQ(probe.ShadowRedraws(), 1u) << "the first frame draws everything";
    CCharacterBase* mabu = m_registry->FindObject(u"MABU1");
    // Mabu moved about; then the camera a little, as a step of his moves it.
    struct CStep {
        float m_x, m_y, m_cameraShift;
    } steps[] = {{1.0f, 1.5f, 0.0f}, {-1.5f, 0.5f, 0.0f}, {0.5f, -2.0f, 0.0f}, {0.5f, -2.0f, 0.3f}};
    for (const CStep& step : steps) {
        SCOPED_TRACE(std::to_string(step.m_x) + "," + std::to_string(step.m_y) + " camera +" + std::to_string(step.m_cameraShift));
        mabu->PlaceAt(step.m_x, step.m_y, 1.2f);
        for (int tick = 0; tick < 4; ++tick) RunLogicTick(*m_registry);
        cam.m_eye[1] += step.m_cameraShift;
        cam.m_target[1] += step.m_cameraShift;
        const std::uint64_t before = probe.ShadowRedraws();
        platform::gdi::CBitmap kept = Frame(cam, false);
        EXPECT_EQ(probe.ShadowRedraws(), before) << "the scenery was drawn again";
        probe.ForgetShadowScenery();
        platform::gdi::CBitmap redrawn = Frame(cam, false);
        EXPECT_EQ(Fnv1a(redrawn), Fnv1a(kept)) << "the kept target differs from a full redraw";
        if (const char* dump = std::getenv("QR_TEST_PICTURE")) {
            std::string at = std::string(dump) + "-kept" + std::to_string(&step - steps);
            render_test::WriteBmp(at + "a.bmp", kept.Width(), kept.Height(), [&](int px, int py) { return kept.Pixel(px, py) & 0xFFFFFFu; });
            render_test::WriteBmp(at + "b.bmp", redrawn.Width(), redrawn.Height(), [&](int px, int py) { return redrawn.Pixel(px, py) & 0xFFFFFFu; });
        }
        EXPECT_EQ(probe.ShadowRedraws(), before + 1);
    }
    // Far enough that the fitted window leaves the kept one: drawn again.
    const std::uint64_t before = probe.ShadowRedraws();
    cam.m_eye[0] += 12.0f;
    cam.m_target[0] += 12.0f;
    Frame(cam, false);
    EXPECT_EQ(probe.ShadowRedraws(), before + 1);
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

// Below 100 % the view's picture is drawn smaller and brought to the view's
// size by the window (platform/gdi/upscale.h). Drawn at 70 %, the sharp
// upscale keeps more of the full picture's edges than bilinear filtering:
// its picture's sum of steps between neighbours is nearer the one drawn at
// 100 %, where bilinear's falls well short of it.
TEST_F(CGamePicture, AtSeventyPercentTheSharpUpscaleKeepsTheEdgesBilinearLoses) {
    if (!std::filesystem::exists(RunDirectory() / "model" / "mabu.mdl")) GTEST_SKIP() << "no generated content";
    CCamera cam = StartScene();
    const platform::gdi::CBitmap full = Frame(cam, false);
    m_renderer->HoldRenderScale(70);
    platform::gdi::CBitmap small = Frame(cam, false);
    small = Frame(cam, false);  // the first frame at a new scale makes the new targets
    ASSERT_LT(small.Width(), full.Width() * 3 / 4);
    platform::gdi::CBitmap sharp(full.Width(), full.Height()), bilinear(full.Width(), full.Height());
    platform::gdi::UpscaleSharp(small, sharp);
    platform::gdi::UpscaleBilinear(small, bilinear);
    if (const char* dump = std::getenv("QR_TEST_PICTURE"))
        for (auto [name, picture] : {std::pair<const char*, const platform::gdi::CBitmap*>{"-70-sharp.bmp", &sharp}, {"-70-bilinear.bmp", &bilinear}, {"-100.bmp", &full}})
            render_test::WriteBmp(std::string(dump) + name, picture->Width(), picture->Height(),
                                  [&](int px, int py) { return picture->Pixel(px, py) & 0xFFFFFFu; });
    auto steps = [](const platform::gdi::CBitmap& picture) {
        double sum = 0.0;
        for (std::int32_t y = 0; y + 1 < picture.Height(); ++y)
            for (std::int32_t x = 0; x + 1 < picture.Width(); ++x) {
                const int here = static_cast<int>(platform::gdi::GreenOf(picture.Pixel(x, y)));
                sum += std::abs(here - static_cast<int>(platform::gdi::GreenOf(picture.Pixel(x + 1, y)))) +
                       std::abs(here - static_cast<int>(platform::gdi::GreenOf(picture.Pixel(x, y + 1))));
            }
        return sum;
    };
    const double fullSteps = steps(full), sharpSteps = steps(sharp), bilinearSteps = steps(bilinear);
    std::printf("steps: 100 %% %.0f, 70 %% sharp %.0f, bilinear %.0f\n", fullSteps, sharpSteps, bilinearSteps);
    EXPECT_LT(std::abs(sharpSteps - fullSteps), std::abs(bilinearSteps - fullSteps));
    EXPECT_LT(bilinearSteps, fullSteps * 0.85) << "bilinear filtering blurs the edges";
    // The sharp picture is still the same picture: near the full one.
    CPictureDistance d = Distance(sharp, full);
    EXPECT_LT(d.m_meanLevels, 6.0);
}
