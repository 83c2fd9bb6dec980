// Game controllers as a second keyboard: the mapping from buttons and stick
// to arrow and space keys on its own, and SDL's virtual controller plugged
// into a running session, whose keys reach the window the keyboard reaches.
#include "platform/window/gamepad.h"
#include "platform/window/input.h"
#include "platform/window/window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

namespace window = platform::window;
namespace input = platform::window::input;
using platform::window::detail::CKeyChanges;
using platform::window::detail::CPadKeys;

namespace {

constexpr std::uint32_t LEFT = 0x25, UP = 0x26, RIGHT = 0x27, DOWN = 0x28, SPACE = 0x20;

struct CKey {
    std::uint32_t m_key;
    bool m_pressed;
    bool operator==(const CKey&) const = default;
};

std::vector<CKey> AsList(const CKeyChanges& changes) {
    std::vector<CKey> list;
    for (int i = 0; i < changes.m_count; ++i) list.push_back(CKey{changes.m_items[i].m_key, changes.m_items[i].m_pressed});
    return list;
}

void PrintTo(const CKey& key, std::ostream* out) { *out << std::hex << key.m_key << (key.m_pressed ? " down" : " up"); }

struct CPadStep {
    const char* m_what;
    bool m_isAxis;
    int m_control;  // SDL_GameControllerButton or SDL_GameControllerAxis
    int m_value;    // pressed (0/1) or axis value
    std::vector<CKey> m_keys;
};

TEST(CPadKeys, ButtonsAndTheStickHoldTheKeysAKeyboardWould) {
    const CPadStep steps[] = {
        {"d-pad up", false, SDL_CONTROLLER_BUTTON_DPAD_UP, 1, {{UP, true}}},
        {"stick up as well: already held", true, SDL_CONTROLLER_AXIS_LEFTY, -30000, {}},
        {"d-pad let go: the stick still holds it", false, SDL_CONTROLLER_BUTTON_DPAD_UP, 0, {}},
        {"stick back to 30%: in the gap, still held", true, SDL_CONTROLLER_AXIS_LEFTY, -9830, {}},
        {"stick inside the dead zone", true, SDL_CONTROLLER_AXIS_LEFTY, -8000, {{UP, false}}},
        {"stick at 30% from rest: not yet", true, SDL_CONTROLLER_AXIS_LEFTY, -9830, {}},
        {"stick down past 40%", true, SDL_CONTROLLER_AXIS_LEFTY, 14000, {{DOWN, true}}},
        {"stick right", true, SDL_CONTROLLER_AXIS_LEFTX, 32767, {{RIGHT, true}}},
        {"stick across to the left: right goes first", true, SDL_CONTROLLER_AXIS_LEFTX, -32768,
         {{RIGHT, false}, {LEFT, true}}},
        {"south button swings", false, SDL_CONTROLLER_BUTTON_A, 1, {{SPACE, true}}},
        {"other buttons do nothing", false, SDL_CONTROLLER_BUTTON_B, 1, {}},
        {"right stick does nothing", true, SDL_CONTROLLER_AXIS_RIGHTX, 32767, {}},
        {"south let go", false, SDL_CONTROLLER_BUTTON_A, 0, {{SPACE, false}}},
        {"d-pad left, held by the stick already", false, SDL_CONTROLLER_BUTTON_DPAD_LEFT, 1, {}},
        {"stick to rest: the d-pad still holds left; down is let go", true, SDL_CONTROLLER_AXIS_LEFTX, 0, {}},
        {"d-pad left let go", false, SDL_CONTROLLER_BUTTON_DPAD_LEFT, 0, {{LEFT, false}}},
    };
    CPadKeys pad;
    for (const CPadStep& step : steps) {
        CKeyChanges changes = step.m_isAxis
                                  ? pad.OnAxis(static_cast<SDL_GameControllerAxis>(step.m_control), static_cast<std::int16_t>(step.m_value))
                                  : pad.OnButton(static_cast<SDL_GameControllerButton>(step.m_control), step.m_value != 0);
        EXPECT_EQ(AsList(changes), step.m_keys) << step.m_what;
    }
    // Down is still held by the stick's y axis; unplugging lets it go.
    std::vector<std::uint32_t> released;
    pad.ReleaseAll([&](std::uint32_t key) { released.push_back(key); });
    EXPECT_EQ(released, std::vector<std::uint32_t>{DOWN});
}

std::vector<CKey> g_keys;

void KeyRecordingProc(window::Handle, const window::CMessage& message) {
    if (message.m_kind == window::MessageKind::KeyDown || message.m_kind == window::MessageKind::KeyUp)
        g_keys.push_back(CKey{message.m_key, message.m_kind == window::MessageKind::KeyDown});
}

void IgnoringProc(window::Handle, const window::CMessage&) {}

// A main window whose child has the keyboard focus, as the game's view has
// once the pointer was over it.
class VirtualPad : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        // SDL drops controller input while no window of the program has the
        // system's focus, and the dummy driver never gives it.
        setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);
    }

    void SetUp() override {
        g_keys.clear();
        m_session = std::make_unique<window::CSession>();
        ASSERT_TRUE(m_session->IsOpen());
        window::CTopLevelDesc desc;
        desc.m_title = u"pad";
        desc.m_rect = platform::gdi::CRect{0, 0, 200, 100};
        desc.m_proc = &IgnoringProc;
        m_top = window::CreateTopLevel(desc);
        m_view = window::CreateChild(m_top, platform::gdi::CRect{0, 0, 100, 100}, &KeyRecordingProc);
        window::ShowWindow(m_top, window::ShowCommand::Show);
        window::ShowWindow(m_view, window::ShowCommand::Show);
        window::SetFocus(m_view);
        // The window system gives the window the focus (the dummy driver does not).
        ASSERT_TRUE(input::PushFocusChange(m_top, true));
        window::PumpMessages();
    }
    void TearDown() override {
        if (m_pad != input::NO_PAD) input::DetachVirtualPad(m_pad);
        m_session.reset();
    }

    // Runs the loop until `count` key messages arrived, or two seconds passed.
    void PumpUntilKeys(std::size_t count) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (g_keys.size() < count && std::chrono::steady_clock::now() < deadline) {
            window::PumpMessages();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    std::unique_ptr<window::CSession> m_session;
    window::Handle m_top = window::NO_WINDOW, m_view = window::NO_WINDOW;
    input::PadId m_pad = input::NO_PAD;
};

TEST_F(VirtualPad, APadPluggedInDuringPlayTypesIntoTheFocusedWindowAlongsideTheKeyboard) {
    m_pad = input::AttachVirtualPad();
    ASSERT_NE(m_pad, input::NO_PAD);
    window::PumpMessages();  // the loop opens it

    ASSERT_TRUE(input::SetPadButton(m_pad, input::PadButton::DpadUp, true));
    ASSERT_TRUE(input::PushKey(m_top, RIGHT, true));  // the keyboard at the same time
    ASSERT_TRUE(input::SetPadAxis(m_pad, input::PadAxis::LeftX, -5000));  // inside the dead zone
    ASSERT_TRUE(input::SetPadAxis(m_pad, input::PadAxis::LeftX, -20000));
    ASSERT_TRUE(input::SetPadButton(m_pad, input::PadButton::South, true));
    ASSERT_TRUE(input::SetPadButton(m_pad, input::PadButton::East, true));  // no key of the game
    PumpUntilKeys(4);
    std::vector<CKey> pressed(g_keys.begin(), g_keys.end());
    std::sort(pressed.begin(), pressed.end(), [](const CKey& a, const CKey& b) { return a.m_key < b.m_key; });
    EXPECT_EQ(pressed, (std::vector<CKey>{{SPACE, true}, {LEFT, true}, {UP, true}, {RIGHT, true}}));

    // Unplugged while holding: every key it held is let go.
    g_keys.clear();
    ASSERT_TRUE(input::DetachVirtualPad(m_pad));
    m_pad = input::NO_PAD;
    PumpUntilKeys(3);
    std::sort(g_keys.begin(), g_keys.end(), [](const CKey& a, const CKey& b) { return a.m_key < b.m_key; });
    EXPECT_EQ(g_keys, (std::vector<CKey>{{SPACE, false}, {LEFT, false}, {UP, false}}));
}

TEST_F(VirtualPad, AHeldDirectionRepeatsLikeAHeldKey) {
    m_pad = input::AttachVirtualPad();
    ASSERT_NE(m_pad, input::NO_PAD);
    window::PumpMessages();
    ASSERT_TRUE(input::SetPadButton(m_pad, input::PadButton::DpadDown, true));
    PumpUntilKeys(3);  // the press and two repeats, after half a second
    ASSERT_GE(g_keys.size(), 3u);
    for (const CKey& key : g_keys) EXPECT_EQ(key, (CKey{DOWN, true}));
    ASSERT_TRUE(input::SetPadButton(m_pad, input::PadButton::DpadDown, false));
    std::size_t before = g_keys.size();
    PumpUntilKeys(before + 1);
    ASSERT_EQ(g_keys.size(), before + 1);
    EXPECT_EQ(g_keys.back(), (CKey{DOWN, false}));
}

// The pad steers only the window that has the focus: a switch to another
// program lets go of what it holds (a walk ends), and it types nowhere until
// the focus comes back.
TEST_F(VirtualPad, ThePadFollowsTheFocus) {
    m_pad = input::AttachVirtualPad();
    ASSERT_NE(m_pad, input::NO_PAD);
    window::PumpMessages();
    ASSERT_TRUE(input::SetPadButton(m_pad, input::PadButton::DpadUp, true));
    PumpUntilKeys(1);
    ASSERT_EQ(g_keys, (std::vector<CKey>{{UP, true}}));

    g_keys.clear();
    ASSERT_TRUE(input::PushFocusChange(m_top, false));
    PumpUntilKeys(1);
    EXPECT_EQ(g_keys, (std::vector<CKey>{{UP, false}}));
    // Held on, pressed anew, released: nothing reaches the window, not even a repeat.
    g_keys.clear();
    ASSERT_TRUE(input::SetPadButton(m_pad, input::PadButton::South, true));
    ASSERT_TRUE(input::SetPadButton(m_pad, input::PadButton::South, false));
    PumpUntilKeys(1);  // waits the two seconds: nothing comes
    EXPECT_TRUE(g_keys.empty());

    ASSERT_TRUE(input::PushFocusChange(m_top, true));
    ASSERT_TRUE(input::SetPadButton(m_pad, input::PadButton::South, true));
    PumpUntilKeys(1);
    EXPECT_EQ(g_keys, (std::vector<CKey>{{SPACE, true}}));
}

}  // namespace
