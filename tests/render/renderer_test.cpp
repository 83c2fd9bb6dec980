#include "GpuTestFixture.h"
#include "RendererProbe.h"

#include "render/CCamera.h"
#include "render/DrawList.h"

#include <cstring>
#include <fstream>

namespace gpu = platform::gpu;

namespace {

// The camera the view makes, looking at the origin from behind and above.
CCamera MakeCamera() {
    CCamera cam = CCamera::GameView(1920, 1080);
    const float eye[3] = {-5.0f, 0.0f, 5.0f}, target[3] = {0.0f, 0.0f, 1.0f};
    std::memcpy(cam.m_eye, eye, sizeof eye);
    std::memcpy(cam.m_target, target, sizeof target);
    return cam;
}

// One frame with nothing drawn, in the order the view's tick runs it.
void RenderEmptyFrame(CRenderer& renderer, const CCamera& cam) { renderer.RenderFrame(cam.FrameView(), CDrawList{}); }

}  // namespace

TEST_F(CGpuTest, StartUpFillsSlotsZeroToFiveWithTheFrameConstantsAndTheTargetsInOrder) {
    CRenderer& r = StartRenderer();
    ASSERT_TRUE(r.HasDevice());
    CRendererProbe probe(r);
    EXPECT_EQ(probe.FrameConstantSlot(), 0u);
    EXPECT_EQ(probe.ColorSlot(), 1u);
    EXPECT_EQ(probe.OverlaySlot(), 2u);
    EXPECT_EQ(probe.Character0Slot(), 3u);
    EXPECT_EQ(probe.Character1Slot(), 4u);
    EXPECT_EQ(probe.ShadowSlot(), 5u);
    // The slots hold those very objects, and the next model slot is 6.
    EXPECT_EQ(probe.Descriptors().Get(0).m_buffer, probe.FrameConstantBuffer());
    EXPECT_EQ(probe.Descriptors().Get(1).m_image, probe.ColorTarget());
    EXPECT_EQ(probe.Descriptors().Get(2).m_image, nullptr) << "the overlay's slot is kept for it, empty while it is off";
    EXPECT_EQ(probe.OverlayTarget(), nullptr);
    EXPECT_EQ(probe.Descriptors().Get(3).m_image, probe.Character0Target());
    EXPECT_EQ(probe.Descriptors().Get(4).m_image, probe.Character1Target());
    EXPECT_EQ(probe.Descriptors().Get(5).m_image, probe.ShadowTarget());
    std::uint64_t next = 0;
    EXPECT_TRUE(probe.Descriptors().Allocate(&next));
    EXPECT_EQ(next, 6u);
    // The overlay's pipelines and target come when it is first switched on.
    for (int k = 1; k <= CRenderer::PIPELINE_COUNT; ++k)
        EXPECT_EQ(r.HasPipeline(static_cast<CRenderer::Pipeline>(k)), k != 3 && k != 4) << k;
    r.SetColliderOverlay(true);
    r.PrepareOverlay();
    for (int k = 1; k <= CRenderer::PIPELINE_COUNT; ++k) EXPECT_TRUE(r.HasPipeline(static_cast<CRenderer::Pipeline>(k))) << k;
    ASSERT_NE(probe.OverlayTarget(), nullptr);
    EXPECT_EQ(probe.Descriptors().Get(2).m_image, probe.OverlayTarget());
    EXPECT_EQ(probe.OverlayTarget()->Width(), 1920u);
    EXPECT_EQ(probe.OverlayTarget()->GetFormat(), gpu::Format::RGBA8);
}

TEST_F(CGpuTest, TargetsHaveTheirSizesAndFormats) {
    CRenderer& r = StartRenderer();
    ASSERT_TRUE(r.HasDevice());
    CRendererProbe probe(r);
    struct CCase {
        const char* m_name;
        const gpu::CImage* m_image;
        std::uint32_t m_width, m_height;
        gpu::Format m_format;
    } cases[] = {
        // BGRA8 on every device: the host copy is the window's pixel order.
        {"back buffer 0", probe.BackBuffer(0), 1920, 1080, gpu::Format::BGRA8},
        {"back buffer 1", probe.BackBuffer(1), 1920, 1080, gpu::Format::BGRA8},
        {"colour", probe.ColorTarget(), 1920, 1080, gpu::Format::BGRA8},
        {"character 0", probe.Character0Target(), 1920, 1080, gpu::Format::RGBA32F},
        {"character 1", probe.Character1Target(), 1920, 1080, gpu::Format::RGBA32F},
        {"shadow", probe.ShadowTarget(), 3840, 2160, gpu::Format::RGBA32F},
        {"depth", probe.DepthBuffer(), 1920, 1080, gpu::Format::D32},
        {"shadow depth", probe.ShadowDepth(), 3840, 2160, gpu::Format::D32},
    };
    for (const CCase& c : cases) {
        ASSERT_NE(c.m_image, nullptr) << c.m_name;
        EXPECT_EQ(c.m_image->Width(), c.m_width) << c.m_name;
        EXPECT_EQ(c.m_image->Height(), c.m_height) << c.m_name;
        EXPECT_EQ(c.m_image->GetFormat(), c.m_format) << c.m_name;
    }
    EXPECT_EQ(probe.FrameConstantBuffer()->Size(), 2560u);
    EXPECT_EQ(probe.QuadBuffer()->Size(), 128u);
}

TEST_F(CGpuTest, EmptySceneFramesShowTheClearedScenery) {
    CRenderer& r = StartRenderer();
    ASSERT_TRUE(r.HasDevice());
    CRendererProbe probe(r);
    CCamera cam = MakeCamera();
    platform::gdi::CBitmap image;
    EXPECT_FALSE(r.ReadPresented(image)) << "nothing is presented before the first frame";
    std::uint64_t indices[4];
    for (std::uint64_t& index : indices) {
        index = probe.BackBufferIndex();
        RenderEmptyFrame(r, cam);
    }
    EXPECT_EQ(indices[0], 0u);
    EXPECT_EQ(indices[1], 1u);
    EXPECT_EQ(indices[2], 0u);
    EXPECT_EQ(indices[3], 1u);
    EXPECT_EQ(probe.FenceValue(), 5u);
    ASSERT_TRUE(r.ReadPresented(image));
    ASSERT_EQ(image.Width(), 1920);
    ASSERT_EQ(image.Height(), 1080);
    // The colour target's clear (0.8 grey), no character, a transparent overlay.
    for (auto [x, y] : {std::pair{0, 0}, {1919, 0}, {960, 540}, {0, 1079}, {1919, 1079}})
        EXPECT_EQ(image.Pixel(x, y), 0xFFCCCCCCu) << x << "," << y;
}

TEST_F(CGpuTest, WarmUpPresentsNothingAndTheNextFramesAreAsWithout) {
    CRenderer& r = StartRenderer();
    ASSERT_TRUE(r.HasDevice());
    CRendererProbe probe(r);
    r.WarmUp();
    platform::gdi::CBitmap image;
    EXPECT_FALSE(r.ReadPresented(image)) << "the warm-up frame is not a picture";
    EXPECT_EQ(probe.FenceValue(), 1u);
    EXPECT_EQ(probe.BackBufferIndex(), 0u);
    // Textures made while it runs are ready for the next frame.
    const std::uint8_t pixels[16] = {};
    CGpuTexture texture = r.CreateTexture(2, 2, pixels);
    ASSERT_NE(texture.Image(), nullptr);
    CCamera cam = MakeCamera();
    RenderEmptyFrame(r, cam);
    RenderEmptyFrame(r, cam);
    EXPECT_EQ(probe.FenceValue(), 3u);
    ASSERT_TRUE(r.ReadPresented(image));
    for (auto [x, y] : {std::pair{0, 0}, {960, 540}, {1919, 1079}}) EXPECT_EQ(image.Pixel(x, y), 0xFFCCCCCCu) << x << "," << y;
}

// The view laid out anew while the warm-up frame still runs (a window
// maximised right after start): the targets are made for the new size and
// the next frames submit cleanly (the fixture checks the validation layer).
TEST_F(CGpuTest, NewSizesWhileTheWarmUpRunsLeaveTheNextFramesClean) {
    CRenderer& r = StartRenderer();
    ASSERT_TRUE(r.HasDevice());
    r.WarmUp();
    ASSERT_TRUE(r.SetRenderSizes(FullRenderSizes(960, 540)));
    CCamera cam = MakeCamera();
    RenderEmptyFrame(r, cam);
    RenderEmptyFrame(r, cam);
    platform::gdi::CBitmap image;
    ASSERT_TRUE(r.ReadPresented(image));
    EXPECT_EQ(image.Width(), 960);
    EXPECT_EQ(image.Pixel(480, 270), 0xFFCCCCCCu);
}
