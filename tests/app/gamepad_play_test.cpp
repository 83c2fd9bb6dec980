// The game played with a controller: the whole program in-process over the
// generated content, SDL's virtual controller plugged in, and the logic
// ticks run by hand so that a walk with the pad and the same walk with the
// arrow keys can be laid side by side. The pad must move, turn and swing the
// player exactly as the keys do.
#include "AppOverContent.h"

#include "game/CMabu.h"
#include "game/CModelRegistry.h"
#include "game/FrameTick.h"
#include "platform/base/fs.h"
#include "platform/window/input.h"
#include "platform/window/window.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace window = platform::window;
namespace input = platform::window::input;

namespace {

constexpr std::uint32_t KEY_SPACE = 0x20, KEY_UP = 0x26, KEY_RIGHT = 0x27;

struct CPlayerState {
    float m_position[3];
    float m_facing;
    std::u16string m_clip;
};

class GamepadPlay : public ::testing::Test {
protected:
    void SetUp() override {
        if (!CAppOverContent::HasContent()) GTEST_SKIP() << "no generated content in " << QR_RUN_DIR;
        setenv("QR_GPU_DEVICE", "none", 1);  // the logic is what counts here
        setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);  // the dummy driver gives no focus
        ASSERT_TRUE(m_run.Start(CAppOverContent::RunDir()));
        m_app = &m_run.App();
        // The test runs the ticks itself.
        m_app->View()->StopFrameTimer();
        m_player = static_cast<CMabu*>(m_run.Registry().FindObject(u"MABU1"));
        ASSERT_NE(m_player, nullptr);
        // The enemy stays out of the way, and keys reach the view once the pointer was over it.
        CCharacterBase* enemy = m_run.Registry().FindObject(u"DEZUV");
        if (enemy) enemy->m_isActive = 0;
        platform::gdi::CRect view = window::GetWindowRect(m_app->View()->Handle());
        ASSERT_TRUE(input::PushMouseMove(m_app->Handle(), window::CPoint{view.m_x + 10, view.m_y + 10}));
        ASSERT_TRUE(input::PushFocusChange(m_app->Handle(), true));  // as the window system gives it
        window::PumpMessages();
        const float* start = m_player->Position();
        std::copy(start, start + 3, m_start);
        m_startFacing = m_player->Angles()[2];
    }
    void TearDown() override {
        if (m_pad != input::NO_PAD) input::DetachVirtualPad(m_pad);
        unsetenv("QR_GPU_DEVICE");
    }

    // Puts the player back where it started, standing.
    void Restart() {
        std::lock_guard<std::mutex> lock(m_app->View()->SceneLock());
        m_player->PlaceAt(m_start[0], m_start[1], m_start[2]);
        m_player->SetAngles(0, 0, m_startFacing);
    }

    // Gives the input, lets the loop deliver it, runs `ticks` logic ticks,
    // takes the player's state, then lets go.
    CPlayerState Play(const std::function<void()>& press, const std::function<void()>& release, int ticks) {
        press();
        PumpFor(std::chrono::milliseconds(50));
        CPlayerState state;
        {
            std::lock_guard<std::mutex> lock(m_app->View()->SceneLock());
            for (int i = 0; i < ticks; ++i) RunLogicTick(*m_app->View()->Registry());
            std::copy(m_player->Position(), m_player->Position() + 3, state.m_position);
            state.m_facing = m_player->Angles()[2];
            state.m_clip = std::u16string(m_player->m_currentAnimation.View());
        }
        release();
        PumpFor(std::chrono::milliseconds(50));
        {
            std::lock_guard<std::mutex> lock(m_app->View()->SceneLock());
            for (int i = 0; i < 40; ++i) RunLogicTick(*m_app->View()->Registry());  // a swing ends
        }
        return state;
    }

    void PumpFor(std::chrono::milliseconds duration) { m_run.PumpFor(duration); }

    std::function<void()> Key(std::uint32_t key, bool pressed) {
        return [this, key, pressed] { ASSERT_TRUE(input::PushKey(m_app->Handle(), key, pressed)); };
    }
    std::function<void()> PadButton(input::PadButton button, bool pressed) {
        return [this, button, pressed] { ASSERT_TRUE(input::SetPadButton(m_pad, button, pressed)); };
    }
    std::function<void()> PadAxis(input::PadAxis axis, std::int16_t value) {
        return [this, axis, value] { ASSERT_TRUE(input::SetPadAxis(m_pad, axis, value)); };
    }

    CAppOverContent m_run;
    CMainWindow* m_app = nullptr;
    CMabu* m_player = nullptr;
    float m_start[3] = {0, 0, 0};
    float m_startFacing = 0;
    input::PadId m_pad = input::NO_PAD;
};

void ExpectSameState(const CPlayerState& pad, const CPlayerState& keys, const char* what) {
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(pad.m_position[i], keys.m_position[i]) << what << ", axis " << i;
    EXPECT_FLOAT_EQ(pad.m_facing, keys.m_facing) << what;
    EXPECT_EQ(pad.m_clip, keys.m_clip) << what;
}

TEST_F(GamepadPlay, ThePadWalksTurnsAndSwingsThePlayerAsTheKeysDo) {
    m_pad = input::AttachVirtualPad();
    ASSERT_NE(m_pad, input::NO_PAD);
    PumpFor(std::chrono::milliseconds(50));  // the loop opens it

    const int WALK = 12;
    CPlayerState upByKey = Play(Key(KEY_UP, true), Key(KEY_UP, false), WALK);
    Restart();
    CPlayerState upByPad = Play(PadButton(input::PadButton::DpadUp, true), PadButton(input::PadButton::DpadUp, false), WALK);
    Restart();
    float walked = std::hypot(upByKey.m_position[0] - m_start[0], upByKey.m_position[1] - m_start[1]);
    EXPECT_GT(walked, 1.0f) << "the up arrow did not walk the player";
    EXPECT_EQ(upByKey.m_clip, u"WALK");
    ExpectSameState(upByPad, upByKey, "d-pad up against the up arrow");

    CPlayerState rightByKey = Play(Key(KEY_RIGHT, true), Key(KEY_RIGHT, false), WALK);
    Restart();
    CPlayerState rightByStick = Play(PadAxis(input::PadAxis::LeftX, 30000), PadAxis(input::PadAxis::LeftX, 0), WALK);
    Restart();
    ExpectSameState(rightByStick, rightByKey, "stick right against the right arrow");

    // A stick barely off its rest does not walk.
    CPlayerState nudged = Play(PadAxis(input::PadAxis::LeftX, 6000), PadAxis(input::PadAxis::LeftX, 0), WALK);
    Restart();
    EXPECT_FLOAT_EQ(nudged.m_position[0], m_start[0]);
    EXPECT_FLOAT_EQ(nudged.m_position[1], m_start[1]);

    CPlayerState swingByKey = Play(Key(KEY_SPACE, true), Key(KEY_SPACE, false), 5);
    Restart();
    CPlayerState swingByPad = Play(PadButton(input::PadButton::South, true), PadButton(input::PadButton::South, false), 5);
    EXPECT_EQ(swingByKey.m_clip, u"ATTACK");
    ExpectSameState(swingByPad, swingByKey, "south button against the space bar");
}

TEST_F(GamepadPlay, PadAndKeyboardMix) {
    m_pad = input::AttachVirtualPad();
    ASSERT_NE(m_pad, input::NO_PAD);
    PumpFor(std::chrono::milliseconds(50));
    // Walking up on the pad, then the right arrow on the keyboard turns the player.
    CPlayerState mixed = Play(
        [&] {
            PadButton(input::PadButton::DpadUp, true)();
            PumpFor(std::chrono::milliseconds(30));
            Key(KEY_RIGHT, true)();
        },
        [&] {
            Key(KEY_RIGHT, false)();
            PadButton(input::PadButton::DpadUp, false)();
        },
        12);
    Restart();
    CPlayerState rightOnly = Play(Key(KEY_RIGHT, true), Key(KEY_RIGHT, false), 12);
    ExpectSameState(mixed, rightOnly, "pad up then right arrow: the last key pressed sets the heading");
}

// The release of any key ends a walk, also of a key without a code of its
// own (a media key): the player walked, is let go, and stands still after.
TEST_F(GamepadPlay, TheReleaseOfAnyKeyEndsAWalk) {
    ASSERT_TRUE(input::PushKey(m_app->Handle(), KEY_UP, true));
    PumpFor(std::chrono::milliseconds(50));
    float stopped[3];
    {
        std::lock_guard<std::mutex> lock(m_app->View()->SceneLock());
        for (int i = 0; i < 12; ++i) RunLogicTick(*m_app->View()->Registry());
        ASSERT_EQ(std::u16string(m_player->m_currentAnimation.View()), u"WALK");
    }
    ASSERT_TRUE(input::PushUncodedKey(m_app->Handle(), false));
    PumpFor(std::chrono::milliseconds(50));
    {
        std::lock_guard<std::mutex> lock(m_app->View()->SceneLock());
        RunLogicTick(*m_app->View()->Registry());
        std::copy(m_player->Position(), m_player->Position() + 3, stopped);
        for (int i = 0; i < 12; ++i) RunLogicTick(*m_app->View()->Registry());
        EXPECT_NE(std::u16string(m_player->m_currentAnimation.View()), u"WALK");
        EXPECT_FLOAT_EQ(m_player->Position()[0], stopped[0]);
        EXPECT_FLOAT_EQ(m_player->Position()[1], stopped[1]);
    }
}

}  // namespace

