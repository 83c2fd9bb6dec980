// The real passes on the device, read back: a small lit box over a ground
// plane, a character box next to it, and what the picture must show, in the
// largest layout of the targets and in the one the view takes at its default
// size (on the CPU device: the view's pixels, compact formats, the shadow
// target fitted to what the camera sees).
#include "GpuTestFixture.h"
#include "RenderTestScenes.h"
#include "RendererProbe.h"

#include <cmath>
#include <cstring>
#include <filesystem>

using namespace render_test;

namespace {

// Where a world point lands in the picture, through the camera's matrices.
struct CPixel {
    int x, y;
};
CPixel Project(const CCamera& cam, const platform::gdi::CBitmap& picture, float x, float y, float z) {
    const float point[4] = {x, y, z, 1.0f};
    float view[4], clip[4];
    matrix::TransformRow(point, cam.ViewMatrix(), view);
    matrix::TransformRow(view, cam.ProjMatrix(), clip);
    float ndcX = clip[0] / clip[3], ndcY = clip[1] / clip[3];
    return CPixel{static_cast<int>((ndcX * 0.5f + 0.5f) * static_cast<float>(picture.Width())),
                  static_cast<int>((0.5f - ndcY * 0.5f) * static_cast<float>(picture.Height()))};
}

int Brightness(std::uint32_t pixel) {
    return static_cast<int>(platform::gdi::RedOf(pixel) + platform::gdi::GreenOf(pixel) + platform::gdi::BlueOf(pixel));
}

// The targets' layout: the largest, or the view's at a size (0: the largest).
struct CLayout {
    const char* m_name;
    std::int32_t m_viewWidth, m_viewHeight;
};

void PrintTo(const CLayout& layout, std::ostream* out) { *out << layout.m_name; }

class CFramePixels : public CGpuTest, public ::testing::WithParamInterface<CLayout> {
protected:
    // The character stands at (characterX, characterY).
    void RenderScene(float characterX = 0.5f, float characterY = -2.5f) {
        const CLayout& layout = GetParam();
        CRenderer& r = layout.m_viewWidth ? StartRendererForView(layout.m_viewWidth, layout.m_viewHeight) : StartRenderer();
        ASSERT_TRUE(r.HasDevice());
        m_ground = MakeGround(10.0f, {0.6f, 0.6f, 0.6f});
        m_box = MakeBox("BOX", 0.5f, 0.5f, 0.5f, {0.9f, 0.2f, 0.2f});
        m_character = MakeBox("HERO", 0.3f, 0.3f, 0.6f, {0.2f, 0.3f, 0.95f}, "", true);
        m_groundModel = Place(r, *m_ground, 0, 0);
        m_boxModel = Place(r, *m_box, 0, 0);
        m_characterModel = Place(r, *m_character, characterX, characterY);
        // From the front left and above, so that one lit (-x) and one unlit
        // (-y, away from the light at (-15, 15, 15)) face of the box show.
        const float eye[3] = {-5.0f, -4.0f, 5.0f}, target[3] = {0.0f, -0.5f, 0.0f};
        m_camera = MakeViewCamera(eye, target);
        m_camera.m_aspect = static_cast<float>(r.RenderWidth()) / static_cast<float>(r.RenderHeight());
        RenderFrame(r, m_camera, {m_groundModel.get(), m_boxModel.get()}, {m_characterModel.get()});
        ASSERT_TRUE(r.ReadPresented(m_picture));
        // QR_TEST_PICTURE=file.bmp keeps the picture for a look (README).
        if (const char* keep = std::getenv("QR_TEST_PICTURE"))
            WriteBmp(keep, m_picture.Width(), m_picture.Height(), [&](int x, int y) { return m_picture.Pixel(x, y) & 0xFFFFFFu; });
    }
    void ReleaseScene() override {
        m_groundModel.reset();
        m_boxModel.reset();
        m_characterModel.reset();
    }
    std::uint32_t At(float x, float y, float z) const {
        CPixel p = Project(m_camera, m_picture, x, y, z);
        const int width = m_picture.Width(), height = m_picture.Height();
        EXPECT_TRUE(p.x >= 0 && p.x < width && p.y >= 0 && p.y < height) << "off screen: " << x << "," << y << "," << z;
        return m_picture.Pixel(std::clamp(p.x, 0, width - 1), std::clamp(p.y, 0, height - 1));
    }

    std::unique_ptr<CModelData> m_ground, m_box, m_character;
    std::unique_ptr<CRenderModel> m_groundModel, m_boxModel, m_characterModel;
    CCamera m_camera;
    platform::gdi::CBitmap m_picture;
};

}  // namespace

TEST_P(CFramePixels, TheBoxIsWhereTheCameraPutsItLitOnTheLightsSideAndCastsItsShadowAway) {
    RenderScene();
    std::uint32_t litFace = At(-0.5f, 0.0f, 0.5f);     // faces -x, towards the light
    std::uint32_t unlitFace = At(0.0f, -0.5f, 0.5f);   // faces -y, away from it
    std::uint32_t top = At(0.0f, 0.0f, 1.0f);
    for (std::uint32_t face : {litFace, unlitFace, top})
        EXPECT_GT(platform::gdi::RedOf(face), platform::gdi::GreenOf(face) + 30) << std::hex << face << " is not the red box";
    EXPECT_GT(Brightness(litFace), Brightness(unlitFace) + 60);
    EXPECT_GT(Brightness(top), Brightness(unlitFace) + 60);

    // The light stands at -x, +y: the shadow falls towards +x, -y.
    std::uint32_t shadowed = At(0.9f, -0.9f, 0.0f);
    std::uint32_t lightSide = At(-1.2f, 1.2f, 0.0f);
    EXPECT_GT(Brightness(lightSide), Brightness(shadowed) + 90);
    EXPECT_GT(Brightness(shadowed), 60) << "shadows keep the sky light";
    // Open ground away from the box is lit smoothly: no acne speckles, no
    // stray shadow, within a patch of 15 x 15 pixels around each point.
    for (auto [x, y] : {std::pair{2.5f, 2.0f}, {-1.5f, 3.0f}, {3.0f, -3.0f}, {-2.0f, -1.0f}}) {
        CPixel p = Project(m_camera, m_picture, x, y, 0.0f);
        int lowest = 765, highest = 0;
        for (int dy = -7; dy <= 7; ++dy)
            for (int dx = -7; dx <= 7; ++dx) {
                int b = Brightness(m_picture.Pixel(p.x + dx, p.y + dy));
                lowest = std::min(lowest, b);
                highest = std::max(highest, b);
            }
        EXPECT_LT(highest - lowest, 9) << x << "," << y;
        EXPECT_GT(lowest, Brightness(shadowed) + 90) << x << "," << y;
    }
    // Nothing casts beyond the ground's far edge: its last pixels are lit as
    // the ground before them, although the shadow lookup there filters
    // texels that no caster covered. (The sky behind is the clear colour.)
    const int inside = Brightness(At(8.5f, 2.0f, 0.0f));
    int darkestNearTheEdge = inside;
    for (float x = 9.5f; x < 10.0f; x += 0.001f) {
        std::uint32_t pixel = At(x, 2.0f, 0.0f);
        if ((pixel & 0xFFFFFFu) != 0xCCCCCCu) darkestNearTheEdge = std::min(darkestNearTheEdge, Brightness(pixel));
    }
    EXPECT_GT(darkestNearTheEdge, inside - 9);
}

TEST_P(CFramePixels, CharactersAreCompositedOverTheSceneryWithAnOutline) {
    RenderScene();
    std::uint32_t body = At(0.2f, -2.5f, 0.6f);  // the character's -x side, lit
    EXPECT_GT(platform::gdi::BlueOf(body), platform::gdi::RedOf(body) + 40) << std::hex << body;
    // Walking outwards along the row from the body's centre, the outline
    // (dark ink) comes before the ground.
    CPixel centre = Project(m_camera, m_picture, 0.5f, -2.5f, 0.6f);
    int darkest = 255 * 3;
    bool reachedGround = false;
    for (int x = centre.x; x < m_picture.Width() && !reachedGround; ++x) {
        std::uint32_t pixel = m_picture.Pixel(x, centre.y);
        darkest = std::min(darkest, Brightness(pixel));
        reachedGround = platform::gdi::BlueOf(pixel) < platform::gdi::RedOf(pixel) + 10 && Brightness(pixel) > 200;
    }
    EXPECT_TRUE(reachedGround);
    EXPECT_LT(darkest, 120) << "no ink outline between the character and the ground";
}

TEST_P(CFramePixels, AFrameAfterOneWithObjectsShowsNothingOfThem) {
    RenderScene();  // ground, box and character, with shadows
    // The same renderer, nothing drawn: every target must read as cleared
    // again, although clean targets are loaded instead of cleared.
    for (int frame = 0; frame < 2; ++frame) {
        RenderFrame(*m_renderer, m_camera, {}, {});
        platform::gdi::CBitmap empty;
        ASSERT_TRUE(m_renderer->ReadPresented(empty));
        for (int y = 0; y < empty.Height(); y += 7)
            for (int x = 0; x < empty.Width(); x += 5)
                ASSERT_EQ(empty.Pixel(x, y), 0xFFCCCCCCu) << "frame " << frame << " at " << x << "," << y;
    }
    // Drawn again, the scene comes back as it was.
    RenderFrame(*m_renderer, m_camera, {m_groundModel.get(), m_boxModel.get()}, {m_characterModel.get()});
    platform::gdi::CBitmap again;
    ASSERT_TRUE(m_renderer->ReadPresented(again));
    ASSERT_EQ(again.Width(), m_picture.Width());
    EXPECT_EQ(std::memcmp(again.Bits(), m_picture.Bits(),
                          static_cast<std::size_t>(again.Width()) * static_cast<std::size_t>(again.Height()) * 4u),
              0);
}

// The character targets are cleared only where the characters are this
// frame. After a step to the screen's left, the old place covers part of the
// new rectangle and reaches past its right edge: nothing of it may show (no
// body, no stray ink), so the picture equals that of a renderer that only
// ever drew the new place.
TEST_P(CFramePixels, ACharacterThatMovedLeavesNothingWhereItStood) {
    RenderScene();  // the character at (0.5, -2.5)
    const float x = 0.22f, y = -2.1f;
    auto moved = Place(*m_renderer, *m_character, x, y);
    RenderFrame(*m_renderer, m_camera, {m_groundModel.get(), m_boxModel.get()}, {moved.get()});
    platform::gdi::CBitmap afterTheStep;
    ASSERT_TRUE(m_renderer->ReadPresented(afterTheStep));
    moved.reset();
    ReleaseScene();
    RenderScene(x, y);
    ASSERT_EQ(afterTheStep.Width(), m_picture.Width());
    ASSERT_EQ(afterTheStep.Height(), m_picture.Height());
    int differing = 0;
    for (int py = 0; py < m_picture.Height(); ++py)
        for (int px = 0; px < m_picture.Width(); ++px) differing += afterTheStep.Pixel(px, py) != m_picture.Pixel(px, py);
    EXPECT_EQ(differing, 0);
}

INSTANTIATE_TEST_SUITE_P(Layouts, CFramePixels,
                         ::testing::Values(CLayout{"Largest", 0, 0}, CLayout{"DefaultView", 1363, 731}),
                         [](const ::testing::TestParamInfo<CLayout>& info) { return std::string(info.param.m_name); });

// Texels below half alpha are cut out of every pass, whichever pipeline a
// material takes: a box whose texture is cut out everywhere leaves neither
// itself nor its shadow, as a scenery object and as a character; with the
// texture opaque, both show.
TEST_F(CGpuTest, CutOutTexelsLeaveNeitherTheObjectNorItsShadow) {
    CRenderer& r = StartRenderer();
    ASSERT_TRUE(r.HasDevice());
    auto ground = MakeGround(10.0f, {0.6f, 0.6f, 0.6f});
    auto groundModel = Place(r, *ground, 0, 0);
    const float eye[3] = {-5.0f, -4.0f, 5.0f}, target[3] = {0.0f, -0.5f, 0.0f};
    CCamera cam = MakeViewCamera(eye, target);
    RenderFrame(r, cam, {groundModel.get()}, {});
    platform::gdi::CBitmap groundOnly, picture;
    ASSERT_TRUE(r.ReadPresented(groundOnly));
    const std::string texture = (std::filesystem::temp_directory_path() / "qr_cutout_test.bmp").string();
    struct CCase {
        const char* m_name;
        std::uint32_t m_texel;  // 0xAARRGGBB
        bool m_shows;
    } cases[] = {{"cut out", 0x10FFFFFFu, false}, {"opaque", 0xFFFFFFFFu, true}};
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.m_name);
        ASSERT_TRUE(WriteBmp(texture, 8, 8, [&](int, int) { return c.m_texel; }, true));
        auto box = MakeBox("BOX", 0.5f, 0.5f, 0.5f, {0.9f, 0.2f, 0.2f}, texture);
        auto hero = MakeBox("HERO", 0.3f, 0.3f, 0.6f, {0.2f, 0.3f, 0.95f}, texture, true);
        auto boxModel = Place(r, *box, 0, 0);
        auto heroModel = Place(r, *hero, 0.5f, -2.5f);
        RenderFrame(r, cam, {groundModel.get(), boxModel.get()}, {heroModel.get()});
        ASSERT_TRUE(r.ReadPresented(picture));
        bool same = std::memcmp(picture.Bits(), groundOnly.Bits(), 1920u * 1080u * 4u) == 0;
        EXPECT_EQ(same, !c.m_shows);
    }
    std::filesystem::remove(texture);
}


// How many pixels of two pictures of one size differ by more than a level in
// any channel.
int DifferingPixels(const platform::gdi::CBitmap& a, const platform::gdi::CBitmap& b) {
    int count = 0;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x) {
            std::uint32_t p = a.Pixel(x, y), q = b.Pixel(x, y);
            for (int shift : {0, 8, 16})
                if (std::abs(static_cast<int>((p >> shift) & 0xFFu) - static_cast<int>((q >> shift) & 0xFFu)) > 1) {
                    ++count;
                    break;
                }
        }
    return count;
}

// On the CPU device the targets are made for the view at full scale, and a
// lower scale draws into their top-left corner. Going up makes nothing anew;
// going down makes the targets anew at the same size (so that the pages the
// larger frames touched go back). Each picture is the one that targets of
// exactly its size give: nothing of a larger, earlier frame shows, neither
// in the shadow target's texels just past the corner (a block shaded the
// whole window before, and the ground reaches past the window's edges), nor
// in targets kept as clean, nor in the host copy's rows.
TEST_F(CGpuTest, ALowerScaleDrawsIntoACornerOfTheTargetsAsExactTargetsWould) {
    const std::int32_t viewWidth = 640, viewHeight = 360;
    CRenderer& r = StartRendererForView(viewWidth, viewHeight);
    ASSERT_TRUE(r.HasDevice());
    if (r.Kind() != DeviceKind::Cpu) GTEST_SKIP() << "a hardware GPU keeps the largest layout";
    CRendererProbe probe(r);
    probe.StopFollowingView();
    auto ground = MakeGround(80.0f, {0.6f, 0.6f, 0.6f});
    auto box = MakeBox("BOX", 0.5f, 0.5f, 0.5f, {0.9f, 0.2f, 0.2f});
    auto hero = MakeBox("HERO", 0.3f, 0.3f, 0.6f, {0.2f, 0.3f, 0.95f}, "", true);
    auto block = MakeBox("BLOCK", 80.0f, 80.0f, 5.0f, {0.5f, 0.5f, 0.5f});
    auto groundModel = Place(r, *ground, 0, 0), boxModel = Place(r, *box, -9.0f, -2.5f), heroModel = Place(r, *hero, -9.0f, -5.0f);
    auto blockModel = Place(r, *block, 0, 0);
    // Low over the ground, looking far along it, where the shadow window's
    // far edges cross the ground in view.
    const float eye[3] = {-5.0f, -4.0f, 2.5f}, target[3] = {-20.0f, -4.0f, 0.0f};
    CCamera cam = MakeViewCamera(eye, target);
    cam.m_aspect = static_cast<float>(viewWidth) / static_cast<float>(viewHeight);
    enum class What { Nothing, Scene, Block };
    auto draw = [&](const CRenderSizes& sizes, What what, platform::gdi::CBitmap& picture) {
        EXPECT_TRUE(r.SetRenderSizes(sizes));
        if (what == What::Scene) RenderFrame(r, cam, {groundModel.get(), boxModel.get()}, {heroModel.get()});
        else if (what == What::Block) RenderFrame(r, cam, {blockModel.get()}, {});
        else RenderFrame(r, cam, {}, {});
        EXPECT_TRUE(r.ReadPresented(picture));
    };
    const CRenderSizes full = ChooseRenderSizes(viewWidth, viewHeight, DeviceKind::Cpu, 100);
    const CRenderSizes half = ChooseRenderSizes(viewWidth, viewHeight, DeviceKind::Cpu, 50);
    platform::gdi::CBitmap empty, fullPicture, halfPicture, fullAgain, emptyAgain, scratch;
    draw(full, What::Nothing, empty);
    const int madeAtFull = probe.TargetSetsMade();
    draw(full, What::Scene, fullPicture);
    draw(full, What::Block, scratch);
    draw(half, What::Scene, halfPicture);
    EXPECT_EQ(probe.TargetSetsMade(), madeAtFull + 1);
    EXPECT_EQ(probe.ColorTarget()->Width(), static_cast<std::uint32_t>(viewWidth));
    EXPECT_EQ(probe.ShadowTarget()->Width(), static_cast<std::uint32_t>(full.m_shadowWidth));
    draw(full, What::Scene, fullAgain);
    EXPECT_EQ(probe.TargetSetsMade(), madeAtFull + 1);
    draw(half, What::Nothing, scratch);  // clears the corner alone, and draws nothing
    draw(full, What::Nothing, emptyAgain);
    EXPECT_EQ(probe.TargetSetsMade(), madeAtFull + 2);
    ASSERT_EQ(halfPicture.Width(), viewWidth / 2);
    ASSERT_EQ(fullAgain.Width(), viewWidth);
    EXPECT_EQ(DifferingPixels(fullPicture, fullAgain), 0);
    EXPECT_EQ(DifferingPixels(empty, emptyAgain), 0);

    // The same half-scale frame, after a full one, into targets of exactly its size.
    CRenderSizes exact = half;
    exact.m_roomWidth = exact.m_roomHeight = exact.m_shadowRoomWidth = exact.m_shadowRoomHeight = 0;
    platform::gdi::CBitmap halfExact;
    draw(exact, What::Scene, halfExact);
    EXPECT_EQ(probe.ColorTarget()->Width(), static_cast<std::uint32_t>(viewWidth / 2));
    ASSERT_EQ(halfExact.Width(), halfPicture.Width());
    EXPECT_EQ(DifferingPixels(halfPicture, halfExact), 0);
}
