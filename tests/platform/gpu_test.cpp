// The GPU layer on the real device (lavapipe here), validation on.
#include "platform/gpu/gpu.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace gpu = platform::gpu;

namespace {

// Sets the Khronos validation layer only when VK_INSTANCE_LAYERS is not already set, since the
// last argument 0 keeps an existing value. Each device these tests open therefore reports its
// findings to the counter read through ValidationMessageCount.
std::unique_ptr<gpu::CDevice> OpenValidated() {
    setenv("VK_INSTANCE_LAYERS", "VK_LAYER_KHRONOS_validation", 0);
    return gpu::OpenDevice();
}

}  // namespace

TEST(GpuDevice, TheForcedCpuDeviceIsChosenAndFindingsOfTheValidationLayerAreCounted) {
    // Forces the CPU device. The variable is removed right after opening, so the tests that follow
    // pick a device the usual way.
    setenv("QR_GPU_DEVICE", "cpu", 1);
    auto device = OpenValidated();
    unsetenv("QR_GPU_DEVICE");
    ASSERT_NE(device, nullptr) << "no Vulkan device (lavapipe expected)";
    EXPECT_TRUE(device->Info().m_isCpu);
    EXPECT_GE(device->Info().m_maxUniformRange, 22608u) << "the object block must fit one uniform register";

    // A viewport without width is a fault the layer reports (and a harmless
    // one for the driver, as nothing is drawn); the count must grow, since
    // the GPU tests rely on it.
    std::uint32_t before = gpu::ValidationMessageCount();
    auto commands = device->CreateCommandList();
    ASSERT_NE(commands, nullptr);
    // A viewport of width 0 and height 16 is recorded. Submitting and waiting before the count is
    // read lets the recorded work finish first.
    commands->Begin();
    commands->SetViewport(0, 16);
    commands->Submit();
    commands->Wait();
    EXPECT_GT(gpu::ValidationMessageCount(), before);
}

TEST(GpuDevice, TexturesTakeExactlyTheirPixelsAndBuffersStayMapped) {
    auto device = OpenValidated();
    ASSERT_NE(device, nullptr);
    std::uint32_t before = gpu::ValidationMessageCount();
    auto texture = device->CreateTexture(3, 2, gpu::Format::BGRA8);
    ASSERT_NE(texture, nullptr);
    // 3 × 2 pixels of 4 bytes each: exactly 24 bytes are accepted, and the 23 left after pop_back
    // are refused.
    std::vector<std::uint8_t> pixels(3 * 2 * 4, 0x7F);
    EXPECT_TRUE(texture->Write(pixels));
    pixels.pop_back();
    EXPECT_FALSE(texture->Write(pixels)) << "a short pixel array is refused";
    EXPECT_EQ(device->CreateTexture(0, 4, gpu::Format::BGRA8), nullptr);
    EXPECT_EQ(device->CreateTexture(4, 4, gpu::Format::RGBA32F), nullptr) << "textures are 8-bit colour";
    auto buffer = device->CreateBuffer(1000, gpu::BufferUse::Uniform);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->Size(), 1000u);
    ASSERT_NE(buffer->Mapped(), nullptr);
    // Writing the last of the 1000 bytes uses the mapping up to the buffer's full size.
    buffer->Mapped()[999] = 1;
    // Everything is released before the device, and the count must not change: creating, writing
    // and destroying these objects raises no finding.
    texture.reset();
    buffer.reset();
    device.reset();
    EXPECT_EQ(gpu::ValidationMessageCount(), before);
}

TEST(GpuDevice, OnlyWholePlausibleSpirvReachesTheDriver) {
    // Header (magic, version, generator, bound, schema), then instructions
    // as (word count << 16 | opcode).
    const std::uint32_t magic = 0x07230203u;
    // Packs an instruction's first word. For example, op(4, 15) is 0x0004000F, a four-word
    // instruction with opcode 15.
    auto op = [](std::uint32_t words, std::uint32_t opcode) { return (words << 16) | opcode; };
    const std::uint32_t entry = op(4, 15), functionEnd = op(1, 56), nop = op(1, 0);
    struct CCase {
        const char* m_name;
        std::vector<std::uint32_t> m_words;
        bool m_plausible;
    } cases[] = {
        {"complete", {magic, 0x10000, 0, 8, 0, entry, 0, 1, 2, nop, functionEnd}, true},
        {"empty", {}, false},
        {"header only", {magic, 0x10000, 0, 8, 0}, false},
        {"wrong magic", {0x03022307u, 0x10000, 0, 8, 0, entry, 0, 1, 2, functionEnd}, false},
        {"instruction past the end", {magic, 0x10000, 0, 8, 0, entry, 0, 1}, false},
        {"zero word count", {magic, 0x10000, 0, 8, 0, op(0, 15), functionEnd}, false},
        {"no entry point", {magic, 0x10000, 0, 8, 0, nop, functionEnd}, false},
        {"cut before the function ends", {magic, 0x10000, 0, 8, 0, entry, 0, 1, 2, nop}, false},
    };
    // In the complete case the entry instruction claims 4 words and is followed by its 3 operands.
    // In the 'instruction past the end' case it gets only 2 operands, and the 'wrong magic' case
    // holds the magic's bytes reversed.
    for (const CCase& c : cases) EXPECT_EQ(gpu::IsPlausibleSpirv(c.m_words), c.m_plausible) << c.m_name;
}
