#include "GpuTestFixture.h"

#include "render/CCamera.h"

#include <cstring>
#include <fstream>

namespace gpu = platform::gpu;

namespace {

// The camera the view makes, looking at the origin from behind and above.
CCamera MakeCamera() {
    CCamera cam;
    cam.m_width = 1920;
    cam.m_height = 1080;
    cam.m_aspect = 1920.0f / 1080.0f;
    cam.m_fovDegrees = 45.0f;
    cam.m_targetLift = 0.2f;
    const float light[3] = {-15.0f, 15.0f, 15.0f}, eye[3] = {-5.0f, 0.0f, 5.0f}, target[3] = {0.0f, 0.0f, 1.0f};
    std::memcpy(cam.m_lightPos, light, sizeof light);
    std::memcpy(cam.m_eye, eye, sizeof eye);
    std::memcpy(cam.m_target, target, sizeof target);
    return cam;
}

// One frame with nothing drawn, in the order the view's tick runs it.
void RenderEmptyFrame(CRenderer& renderer, CCamera& cam) {
    renderer.BeginFrame();
    renderer.BeginShadowPass();
    cam.PrepareLightConstants(renderer);
    renderer.EndShadowPass();
    cam.PrepareSceneConstants(renderer);
    renderer.BeginSceneryPass();
    renderer.BeginCharacterPass();
    renderer.EndMainPass();
    renderer.CompositeAndPresent();
}

}  // namespace

TEST_F(CGpuTest, StartUpFillsSlotsZeroToFiveWithTheFrameConstantsAndTheTargetsInOrder) {
    CRenderer& r = StartRenderer();
    ASSERT_TRUE(r.HasDevice());
    EXPECT_EQ(r.m_frameConstantSlot, 0u);
    EXPECT_EQ(r.m_colorSrvSlot, 1u);
    EXPECT_EQ(r.m_overlaySrvSlot, 2u);
    EXPECT_EQ(r.m_character0SrvSlot, 3u);
    EXPECT_EQ(r.m_character1SrvSlot, 4u);
    EXPECT_EQ(r.m_shadowSrvSlot, 5u);
    // The slots hold those very objects, and the next model slot is 6.
    EXPECT_EQ(r.m_descriptors->Get(0).m_buffer, r.m_frameConstantBuffer.get());
    EXPECT_EQ(r.m_descriptors->Get(1).m_image, r.m_colorTarget.get());
    EXPECT_EQ(r.m_descriptors->Get(2).m_image, r.m_overlayTarget.get());
    EXPECT_EQ(r.m_descriptors->Get(3).m_image, r.m_character0Target.get());
    EXPECT_EQ(r.m_descriptors->Get(4).m_image, r.m_character1Target.get());
    EXPECT_EQ(r.m_descriptors->Get(5).m_image, r.m_shadowTarget.get());
    std::uint64_t next = 0;
    EXPECT_TRUE(r.m_descriptors->Allocate(&next));
    EXPECT_EQ(next, 6u);
    for (const auto& pipeline : r.m_pipelines) EXPECT_NE(pipeline, nullptr);
}

TEST_F(CGpuTest, TargetsHaveTheirSizesAndFormats) {
    CRenderer& r = StartRenderer();
    ASSERT_TRUE(r.HasDevice());
    struct CCase {
        const char* m_name;
        const gpu::CImage* m_image;
        std::uint32_t m_width, m_height;
        gpu::Format m_format;
    } cases[] = {
        {"back buffer 0", r.m_backBuffers[0].get(), 1920, 1080, gpu::Format::RGBA8},
        {"back buffer 1", r.m_backBuffers[1].get(), 1920, 1080, gpu::Format::RGBA8},
        {"colour", r.m_colorTarget.get(), 1920, 1080, gpu::Format::RGBA8},
        {"overlay", r.m_overlayTarget.get(), 1920, 1080, gpu::Format::RGBA8},
        {"character 0", r.m_character0Target.get(), 1920, 1080, gpu::Format::RGBA32F},
        {"character 1", r.m_character1Target.get(), 1920, 1080, gpu::Format::RGBA32F},
        {"shadow", r.m_shadowTarget.get(), 3840, 2160, gpu::Format::RGBA32F},
        {"depth", r.m_depthBuffer.get(), 3840, 2160, gpu::Format::D32},
    };
    for (const CCase& c : cases) {
        ASSERT_NE(c.m_image, nullptr) << c.m_name;
        EXPECT_EQ(c.m_image->Width(), c.m_width) << c.m_name;
        EXPECT_EQ(c.m_image->Height(), c.m_height) << c.m_name;
        EXPECT_EQ(c.m_image->GetFormat(), c.m_format) << c.m_name;
    }
    EXPECT_EQ(r.m_frameConstantBuffer->Size(), 2560u);
    EXPECT_EQ(r.m_quadBuffer->Size(), 128u);
}

TEST_F(CGpuTest, EmptySceneFramesShowTheClearedScenery) {
    CRenderer& r = StartRenderer();
    ASSERT_TRUE(r.HasDevice());
    CCamera cam = MakeCamera();
    platform::gdi::CBitmap image;
    EXPECT_FALSE(r.ReadPresented(image)) << "nothing is presented before the first frame";
    std::uint64_t indices[4];
    for (std::uint64_t& index : indices) {
        index = r.m_backBufferIndex;
        RenderEmptyFrame(r, cam);
    }
    EXPECT_EQ(indices[0], 0u);
    EXPECT_EQ(indices[1], 1u);
    EXPECT_EQ(indices[2], 0u);
    EXPECT_EQ(indices[3], 1u);
    EXPECT_EQ(r.m_fenceValue, 5u);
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
    r.WarmUp();
    platform::gdi::CBitmap image;
    EXPECT_FALSE(r.ReadPresented(image)) << "the warm-up frame is not a picture";
    EXPECT_EQ(r.m_fenceValue, 1u);
    EXPECT_EQ(r.m_backBufferIndex, 0u);
    // Textures made while it runs are ready for the next frame.
    auto texture = r.m_device->CreateTexture(2, 2, gpu::Format::BGRA8);
    ASSERT_NE(texture, nullptr);
    CCamera cam = MakeCamera();
    RenderEmptyFrame(r, cam);
    RenderEmptyFrame(r, cam);
    EXPECT_EQ(r.m_fenceValue, 3u);
    ASSERT_TRUE(r.ReadPresented(image));
    for (auto [x, y] : {std::pair{0, 0}, {960, 540}, {1919, 1079}}) EXPECT_EQ(image.Pixel(x, y), 0xFFCCCCCCu) << x << "," << y;
    texture.reset();
}
