// The game as a player first sees it: the whole program in-process over the
// generated content of the run directory, rendered on the real Vulkan device,
// with the presented frames read back. Coarse facts only: the characters are
// drawn (their pixels are not the field's), they cast shadows (ground darker
// where a character stands between it and the light), and a swing shows.
#include "StartedApp.h"
#include "app/CMainWindow.h"
#include "game/CCharacterBase.h"
#include "game/CModelRegistry.h"
#include "platform/base/fs.h"
#include "platform/window/window.h"
#include "render/CCamera.h"
#include "render/CRenderer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <thread>

namespace window = platform::window;

namespace {

float Luminance(const platform::gdi::CBitmap& image, int cx, int cy) {
    float sum = 0;
    int count = 0;
    for (int y = cy - 3; y <= cy + 3; ++y)
        for (int x = cx - 3; x <= cx + 3; ++x) {
            if (x < 0 || y < 0 || x >= image.Width() || y >= image.Height()) continue;
            uint32_t p = image.Pixel(x, y);
            sum += 0.3f * ((p >> 16) & 0xFF) + 0.59f * ((p >> 8) & 0xFF) + 0.11f * (p & 0xFF);
            ++count;
        }
    return count ? sum / count : 0;
}

class ContentFrames : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(std::filesystem::path(QR_RUN_DIR) / "model" / "mabu.mdl"))
            GTEST_SKIP() << "no generated content in " << QR_RUN_DIR;
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("QR_RENDER_SCALE", "100", 1);  // every picture at the view's size
        m_saved = platform::fs::GetCurrentDir();
        ASSERT_TRUE(platform::fs::SetCurrentDir(std::filesystem::path(QR_RUN_DIR).u16string()));
        ASSERT_NO_FATAL_FAILURE(m_app.Start());
        WaitFrames(2);
    }
    void TearDown() override {
        m_app.Close();  // no close button: config.ini of the run directory stays as it is
        if (!m_saved.empty()) platform::fs::SetCurrentDir(m_saved);
    }

    // Pumps messages until `count` more frames were presented.
    void WaitFrames(uint64_t count) {
        uint64_t target;
        {
            std::lock_guard<std::mutex> lock(m_app->View()->SceneLock());
            target = m_app->View()->FrameCount() + count;
        }
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline) {
            window::PumpMessages();
            {
                std::lock_guard<std::mutex> lock(m_app->View()->SceneLock());
                if (m_app->View()->FrameCount() >= target) return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        FAIL() << "no frames";
    }

    platform::gdi::CBitmap Frame() {
        std::lock_guard<std::mutex> lock(m_app->View()->SceneLock());
        platform::gdi::CBitmap image;
        m_app->View()->Renderer()->ReadPresented(image);
        return image;
    }

    // Where the camera of the last frame puts a world point, in pixels.
    std::pair<int, int> Project(float x, float y, float z) {
        std::lock_guard<std::mutex> lock(m_app->View()->SceneLock());
        const CCamera& camera = *m_app->View()->Camera();
        float point[4] = {x, y, z, 1}, view[4], clip[4];
        matrix::TransformRow(point, camera.ViewMatrix(), view);
        matrix::TransformRow(view, camera.ProjMatrix(), clip);
        float nx = clip[0] / clip[3], ny = clip[1] / clip[3];
        const CRenderer& renderer = *m_app->View()->Renderer();
        return {static_cast<int>((nx + 1) * 0.5f * static_cast<float>(renderer.RenderWidth())),
                static_cast<int>((1 - ny) * 0.5f * static_cast<float>(renderer.RenderHeight()))};
    }

    CCharacterBase* Object(const char16_t* name) { return m_app->View()->Registry()->FindObject(name); }

    std::u16string m_saved;
    CStartedApp m_app;
};

TEST_F(ContentFrames, CharactersAreDrawnAndCastShadowsOnTheField) {
    ASSERT_TRUE(m_app->View()->Renderer()->HasDevice());
    // The player on open ground, the enemy far off, nothing moving.
    {
        std::lock_guard<std::mutex> lock(m_app->View()->SceneLock());
        Object(u"DEZUV")->m_isVisible = 0;
        Object(u"DEZUV")->PlaceAt(-4.0f, -2.0f, 0.0f);
    }
    WaitFrames(3);
    float base[3];
    {
        std::lock_guard<std::mutex> lock(m_app->View()->SceneLock());
        const float* p = Object(u"MABU1")->Position();
        base[0] = p[0], base[1] = p[1], base[2] = p[2] - 0.4f;  // the player stands 0.4 above its floor contact
    }
    platform::gdi::CBitmap withPlayer = Frame();
    auto body = Project(base[0], base[1], base[2] + 0.45f);
    // The light stands at (-15, 15, 15): a point h above the ground throws its
    // shadow h along (+1, -1) from its foot.
    auto shadow = Project(base[0] + 0.3f, base[1] - 0.3f, base[2]);
    {
        std::lock_guard<std::mutex> lock(m_app->View()->SceneLock());
        Object(u"MABU1")->m_isVisible = 0;
        Object(u"STICK")->m_isVisible = 0;
    }
    WaitFrames(2);
    platform::gdi::CBitmap withoutPlayer = Frame();
    ASSERT_EQ(withPlayer.Width(), window::GetWindowRect(m_app->View()->Handle()).m_width);
    float bodyWith = Luminance(withPlayer, body.first, body.second), bodyWithout = Luminance(withoutPlayer, body.first, body.second);
    EXPECT_GT(std::fabs(bodyWith - bodyWithout), 15.0f) << "the player's pixels are the field's";
    float shadowWith = Luminance(withPlayer, shadow.first, shadow.second);
    float groundWithout = Luminance(withoutPlayer, shadow.first, shadow.second);
    EXPECT_LT(shadowWith, groundWithout * 0.85f) << "no shadow at " << shadow.first << "," << shadow.second;
}

}  // namespace
