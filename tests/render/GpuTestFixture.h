// Shared set-up of the GPU tests: the Khronos validation layer on (unless the
// environment already chose layers), the run directory with the compiled
// shaders as the current directory, and a check after every test that the
// layer reported nothing.
#pragma once

#include "platform/base/fs.h"
#include "render/CRenderer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

class CGpuTest : public ::testing::Test {
protected:
    static constexpr std::int32_t WIDTH = 1920, HEIGHT = 1080;

    void SetUp() override {
        setenv("VK_INSTANCE_LAYERS", "VK_LAYER_KHRONOS_validation", 0);
        m_messagesBefore = platform::gpu::ValidationMessageCount();
        m_previousDir = std::filesystem::current_path();
        std::filesystem::current_path(RunDirectory());
    }
    // Tests that hold GPU objects of their own free them first.
    virtual void ReleaseScene() {}

    void TearDown() override {
        ReleaseScene();
        m_renderer.reset();
        EXPECT_EQ(platform::gpu::ValidationMessageCount(), m_messagesBefore) << "the validation layer reported problems";
        std::filesystem::current_path(m_previousDir);
    }

    static std::filesystem::path RunDirectory() { return QR_RUN_DIR; }

    // A renderer initialised in the current directory; the test is skipped
    // when the machine has no Vulkan device at all.
    CRenderer& StartRenderer() {
        m_renderer = std::make_unique<CRenderer>();
        if (!m_renderer->Initialize(WIDTH, HEIGHT)) ADD_FAILURE() << "no Vulkan device (lavapipe expected)";
        return *m_renderer;
    }

    // The same with the targets laid out for a view of width x height on the
    // device found, as the game's view lays them out.
    CRenderer& StartRendererForView(std::int32_t width, std::int32_t height) {
        m_renderer = std::make_unique<CRenderer>();
        if (!m_renderer->InitializeForView(width, height)) ADD_FAILURE() << "no Vulkan device (lavapipe expected)";
        return *m_renderer;
    }

    std::unique_ptr<CRenderer> m_renderer;
    std::filesystem::path m_previousDir;
    std::uint32_t m_messagesBefore = 0;
};
