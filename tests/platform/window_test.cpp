// The window layer under SDL's dummy video driver: routing, capture, focus,
// show states, painting, composition and the loop, driven by injected input.
#include "platform/gdi/draw.h"
#include "platform/window/input.h"
#include "platform/window/keys.h"
#include "platform/window/window.h"
#include "platform/window/window_state.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

namespace window = platform::window;
namespace input = platform::window::input;
namespace gdi = platform::gdi;
using window::CMessage;
using window::CPoint;
using window::Handle;
using window::MessageKind;

namespace {

// One dispatched message together with the handle it was sent to, as RecordingProc stores it.
struct CReceived {
    Handle m_window;
    CMessage m_message;
};
// A global log that SetUp clears, and that tests clear again before the step they check, so
// Received sees only that step's messages.
std::vector<CReceived> g_received;

// Records every message except Paint, which it answers by filling the
// window with the colour its user data points to.
void RecordingProc(Handle handle, const CMessage& message) {
    if (message.m_kind == MessageKind::Paint) {
        gdi::CBitmap& surface = window::BeginPaint(handle);
        // The user data points at one of the fixture's colour fields, so changing m_topColor and
        // invalidating changes what the next paint draws; with null user data nothing is filled.
        if (auto* color = static_cast<std::uint32_t*>(window::GetUserData(handle))) gdi::FillRect(surface, surface.Bounds(), *color);
        window::EndPaint(handle);
    }
    // Paint messages are pushed here as well, after the fill, and the painting tests count them.
    g_received.push_back(CReceived{handle, message});
}

class WindowLayer : public ::testing::Test {
protected:
    // The dummy driver is set in the environment before any CSession is created, and the 1
    // overwrites any value already present.
    static void SetUpTestSuite() { setenv("SDL_VIDEODRIVER", "dummy", 1); }

    void SetUp() override {
        g_received.clear();
        // Each test gets a new session, and TearDown resets it.
        m_session = std::make_unique<window::CSession>();
        ASSERT_TRUE(m_session->IsOpen());
        window::CTopLevelDesc desc;
        desc.m_title = u"test";
        // The client area is 400x300 at screen (100,50). Children are placed in its client
        // coordinates, so lower spans (10,10)-(110,110) and upper spans (60,60)-(160,160).
        desc.m_rect = gdi::CRect{100, 50, 400, 300};
        desc.m_proc = &RecordingProc;
        m_top = window::CreateTopLevel(desc);
        ASSERT_NE(m_top, window::NO_WINDOW);
        window::SetUserData(m_top, &m_topColor);
        // Two overlapping children, the later above the earlier.
        m_lower = window::CreateChild(m_top, gdi::CRect{10, 10, 100, 100}, &RecordingProc);
        m_upper = window::CreateChild(m_top, gdi::CRect{60, 60, 100, 100}, &RecordingProc);
        window::SetUserData(m_lower, &m_lowerColor);
        window::SetUserData(m_upper, &m_upperColor);
        for (Handle handle : {m_top, m_lower, m_upper}) window::ShowWindow(handle, window::ShowCommand::Show);
        // Pumping delivers whatever creating and showing queued, and the log is then cleared so
        // each test starts empty.
        Pump();
        g_received.clear();
    }
    void TearDown() override { m_session.reset(); }

    // PostQuitEndsTheLoopWithItsExitCode expects std::nullopt here when no quit is pending.
    static std::optional<std::int32_t> Pump() { return window::PumpMessages(); }
    // Injects a left-button event at a point in the top-level window's client coordinates; routing
    // to a child happens only when the queue is pumped.
    void Click(CPoint point, bool pressed) { ASSERT_TRUE(input::PushMouseButton(m_top, point, input::MouseButton::Left, pressed)); }
    // Filters the log by kind and keeps dispatch order.
    static std::vector<CReceived> Received(MessageKind kind) {
        std::vector<CReceived> found;
        for (const CReceived& received : g_received)
            if (received.m_message.m_kind == kind) found.push_back(received);
        return found;
    }

    std::unique_ptr<window::CSession> m_session;

public:
    Handle m_top = 0, m_lower = 0, m_upper = 0;
    std::uint32_t m_topColor = 0xFF204060u, m_lowerColor = 0xFFFF0000u, m_upperColor = 0xFF00FF00u;
};

}  // namespace

TEST_F(WindowLayer, MousePressesGoToTheTopmostWindowUnderThePointerInItsClientCoordinates) {
    struct Case {
        CPoint m_point;
        // A pointer to member lets the constant table name a handle field before SetUp has filled
        // it; this->*m_target reads the live handle.
        Handle WindowLayer::*m_target;
        CPoint m_client;
    };
    // Client coordinates subtract the child's origin: (20,30) in lower at (10,10) gives (10,20),
    // and (70,70) in upper at (60,60) gives (10,10).
    const Case cases[] = {
        {{5, 5}, &WindowLayer::m_top, {5, 5}},        // no child there
        {{20, 30}, &WindowLayer::m_lower, {10, 20}},
        {{70, 70}, &WindowLayer::m_upper, {10, 10}},  // the overlap belongs to the upper child
        {{200, 200}, &WindowLayer::m_top, {200, 200}},
    };
    for (const Case& c : cases) {
        g_received.clear();
        Click(c.m_point, true);
        // The press and the release are both queued before a single pump.
        Click(c.m_point, false);
        Pump();
        std::vector<CReceived> downs = Received(MessageKind::LButtonDown), ups = Received(MessageKind::LButtonUp);
        ASSERT_EQ(downs.size(), 1u);
        ASSERT_EQ(ups.size(), 1u);
        EXPECT_EQ(downs[0].m_window, this->*c.m_target);
        EXPECT_EQ(CPoint(downs[0].m_message.m_x, downs[0].m_message.m_y), c.m_client);
        // m_flags shows the button state after the event: the bit is set on the press and clear on
        // the release.
        EXPECT_TRUE(downs[0].m_message.m_flags & window::FLAG_LBUTTON);
        EXPECT_FALSE(ups[0].m_message.m_flags & window::FLAG_LBUTTON);
    }
    // A hidden child takes no presses: they fall through to what lies below.
    window::ShowWindow(m_upper, window::ShowCommand::Hide);
    g_received.clear();
    Click({70, 70}, true);
    Pump();
    ASSERT_EQ(Received(MessageKind::LButtonDown).size(), 1u);
    // (70,70) lies inside lower as well, so with upper hidden the press lands on lower.
    EXPECT_EQ(Received(MessageKind::LButtonDown)[0].m_window, m_lower);
}

TEST_F(WindowLayer, CaptureKeepsTheMouseWithTheCapturingWindowEvenOutsideIt) {
    // Capture is set directly; no press is needed to start it.
    window::SetCapture(m_lower);
    // (-30,500) lies outside every window; relative to lower's origin (10,10) it becomes
    // (-40,490).
    ASSERT_TRUE(input::PushMouseMove(m_top, CPoint{-30, 500}));
    // This release over the top-level's own area still goes to the capturing child.
    Click({300, 20}, false);
    Pump();
    std::vector<CReceived> moves = Received(MessageKind::MouseMove), ups = Received(MessageKind::LButtonUp);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].m_window, m_lower);
    EXPECT_EQ(CPoint(moves[0].m_message.m_x, moves[0].m_message.m_y), CPoint(-40, 490));
    ASSERT_EQ(ups.size(), 1u);
    EXPECT_EQ(ups[0].m_window, m_lower);
    window::ReleaseCapture();
    EXPECT_EQ(window::GetCapture(), window::NO_WINDOW);
    // Destroying the capturing window ends the capture.
    window::SetCapture(m_upper);
    // DestroyWindow clears the capture, and the handle then fails IsWindow.
    window::DestroyWindow(m_upper);
    EXPECT_EQ(window::GetCapture(), window::NO_WINDOW);
    EXPECT_FALSE(window::IsWindow(m_upper));
}

TEST_F(WindowLayer, KeysReachTheFocusWindowAsVirtualKeyCodes) {
    const std::uint32_t keys[] = {window::KEY_LEFT, window::KEY_UP, window::KEY_RIGHT, window::KEY_DOWN,
                                  window::KEY_SPACE, 'A', 'Z', '7', 0x0D, 0x1B, 0x70};
    for (std::uint32_t key : keys) {
        ASSERT_TRUE(input::PushKey(m_top, key, true));
        // The fourth argument marks an auto-repeat, which arrives as a second KeyDown, so each key
        // yields two downs and one up.
        ASSERT_TRUE(input::PushKey(m_top, key, true, true));  // held: repeated
        ASSERT_TRUE(input::PushKey(m_top, key, false));
    }
    Pump();
    std::vector<CReceived> downs = Received(MessageKind::KeyDown), ups = Received(MessageKind::KeyUp);
    // Order is kept per key as down, repeat, up, so downs[2*i] and downs[2*i+1] both belong to
    // keys[i].
    ASSERT_EQ(downs.size(), 2 * std::size(keys));
    ASSERT_EQ(ups.size(), std::size(keys));
    for (std::size_t i = 0; i < std::size(keys); ++i) {
        EXPECT_EQ(downs[2 * i].m_message.m_key, keys[i]);
        EXPECT_EQ(downs[2 * i + 1].m_message.m_key, keys[i]);
        EXPECT_EQ(ups[i].m_message.m_key, keys[i]);
        EXPECT_EQ(ups[i].m_window, m_top);  // the shown top-level window had the focus
    }
    // SetFocus redirects keys even though they are still injected on the top-level window.
    window::SetFocus(m_lower);
    g_received.clear();
    ASSERT_TRUE(input::PushKey(m_top, window::KEY_UP, true));
    Pump();
    ASSERT_EQ(Received(MessageKind::KeyDown).size(), 1u);
    EXPECT_EQ(Received(MessageKind::KeyDown)[0].m_window, m_lower);
}

// A key without a code of its own: its press says nothing, its release is
// reported (as KEY_OTHER), so that any release ends what a held key started.
TEST_F(WindowLayer, TheReleaseOfAKeyWithoutACodeIsReported) {
    // The KEY_UP press gives the single expected KeyDown; the uncoded press adds none.
    ASSERT_TRUE(input::PushKey(m_top, window::KEY_UP, true));
    ASSERT_TRUE(input::PushUncodedKey(m_top, true));
    ASSERT_TRUE(input::PushUncodedKey(m_top, false));
    Pump();
    std::vector<CReceived> downs = Received(MessageKind::KeyDown), ups = Received(MessageKind::KeyUp);
    ASSERT_EQ(downs.size(), 1u);
    EXPECT_EQ(downs[0].m_message.m_key, window::KEY_UP);
    ASSERT_EQ(ups.size(), 1u);
    EXPECT_EQ(ups[0].m_message.m_key, window::KEY_OTHER);
}

TEST_F(WindowLayer, TheSystemsCloseRequestsBecomeCloseMessagesOfTheTopLevelWindow) {
    // Focus on a child shows that close requests go to the top-level window, not to the focus
    // window.
    window::SetFocus(m_lower);
    // The fifth argument adds Alt. Alt+F4 becomes a Close instead of a KeyDown, which the last
    // check confirms.
    ASSERT_TRUE(input::PushKey(m_top, window::KEY_F4, true, false, true));  // Alt+F4
    ASSERT_TRUE(input::PushCloseRequest(m_top));
    // A quit request names no window, yet it still arrives as a Close on m_top, the only top-level
    // window here.
    ASSERT_TRUE(input::PushQuitRequest());
    Pump();
    std::vector<CReceived> closes = Received(MessageKind::Close);
    ASSERT_EQ(closes.size(), 3u);
    for (const CReceived& close : closes) EXPECT_EQ(close.m_window, m_top);
    EXPECT_TRUE(Received(MessageKind::KeyDown).empty());
}

TEST_F(WindowLayer, ShowStatesSendTheSizeMessageAtOnce) {
    using window::ShowCommand;
    using window::SizeType;
    // Saved so that the final Restore can be checked to bring back this exact rectangle.
    gdi::CRect normal = window::GetWindowRect(m_top);
    struct Step {
        ShowCommand m_command;
        SizeType m_expected;
    };
    // Restoring a minimised window brings back the state it had before.
    const Step steps[] = {{ShowCommand::Maximize, SizeType::Maximized}, {ShowCommand::Minimize, SizeType::Minimized},
                          {ShowCommand::Restore, SizeType::Maximized},  {ShowCommand::Restore, SizeType::Restored},
                          {ShowCommand::Minimize, SizeType::Minimized}, {ShowCommand::Restore, SizeType::Restored}};
    for (const Step& step : steps) {
        g_received.clear();
        // The Size message is checked before any pump, so ShowWindow has to dispatch it during the
        // call.
        window::ShowWindow(m_top, step.m_command);
        std::vector<CReceived> sizes = Received(MessageKind::Size);
        ASSERT_EQ(sizes.size(), 1u);
        EXPECT_EQ(sizes[0].m_message.m_sizeType, step.m_expected);
        EXPECT_EQ(window::GetShowState(m_top), step.m_expected);
        // Maximised means the screen's work area, both as the window rectangle and as the width
        // carried in the Size message.
        if (step.m_expected == SizeType::Maximized) {
            EXPECT_EQ(window::GetWindowRect(m_top), window::GetScreenInfo().m_workArea);
            EXPECT_EQ(sizes[0].m_message.m_width, window::GetScreenInfo().m_workArea.m_width);
        }
        Pump();  // the system's own reports of the change do not undo it
        EXPECT_EQ(window::GetShowState(m_top), step.m_expected);
    }
    EXPECT_EQ(window::GetWindowRect(m_top), normal);
}

TEST_F(WindowLayer, PlacementMovesChildrenInTheParentAndResizesTheirBitmaps) {
    // POS_NO_SIZE ignores the 0,0 size; the position is in the parent's client coordinates.
    window::SetWindowPos(m_lower, 30, 40, 0, 0, window::POS_NO_SIZE);
    EXPECT_EQ(window::GetWindowRect(m_lower), (gdi::CRect{30, 40, 100, 100}));
    // (1,2) in lower at (30,40), inside top at (100,50), gives screen (131,92).
    EXPECT_EQ(window::ClientToScreen(m_lower, CPoint{1, 2}), CPoint(131, 92));
    // POS_NO_MOVE keeps the position (30,40) while the size becomes 50x20.
    window::SetWindowPos(m_lower, 0, 0, 50, 20, window::POS_NO_MOVE);
    EXPECT_EQ(window::GetWindowRect(m_lower), (gdi::CRect{30, 40, 50, 20}));
    // Moving only the parent also moves the child on screen, so its client origin becomes (300+30,
    // 200+40).
    window::SetWindowPos(m_top, 300, 200, 0, 0, window::POS_NO_SIZE);
    g_received.clear();
    Pump();  // the resize invalidated the child; it paints at its new size
    EXPECT_EQ(window::GetWindowRect(m_top), (gdi::CRect{300, 200, 400, 300}));
    EXPECT_EQ(window::ClientToScreen(m_lower, CPoint{0, 0}), CPoint(330, 240));
    bool painted = false;
    for (const CReceived& received : Received(MessageKind::Paint)) painted |= received.m_window == m_lower;
    EXPECT_TRUE(painted);
    // The child's paint surface now matches its new 50x20 size.
    gdi::CBitmap& surface = window::BeginPaint(m_lower);
    EXPECT_EQ(surface.Width(), 50);
    EXPECT_EQ(surface.Height(), 20);
}

TEST_F(WindowLayer, OnlyShownInvalidWindowsArePaintedAndTheScreenShowsThem) {
    window::ShowWindow(m_upper, window::ShowCommand::Hide);
    // Upper is hidden, so only top and lower are expected to receive a Paint.
    for (Handle handle : {m_top, m_lower, m_upper}) window::Invalidate(handle);
    Pump();
    std::vector<CReceived> paints = Received(MessageKind::Paint);
    ASSERT_EQ(paints.size(), 2u);
    EXPECT_EQ(paints[0].m_window, m_top);  // parents before children
    EXPECT_EQ(paints[1].m_window, m_lower);
    g_received.clear();
    Pump();  // valid now
    EXPECT_TRUE(Received(MessageKind::Paint).empty());

    // ReadScreen returns one bitmap of the top-level client size, with its shown children drawn
    // over it.
    gdi::CBitmap screen = window::ReadScreen(m_top);
    ASSERT_EQ(screen.Width(), 400);
    ASSERT_EQ(screen.Height(), 300);
    EXPECT_EQ(screen.Pixel(5, 5), m_topColor);
    EXPECT_EQ(screen.Pixel(70, 70), m_lowerColor);  // the hidden upper child does not show
    // (150,150) lies only in upper, which is hidden, so the top's colour shows there.
    EXPECT_EQ(screen.Pixel(150, 150), m_topColor);
}

TEST_F(WindowLayer, APresentedImageFromAnotherThreadShowsScaledIntoTheWindow) {
    gdi::CBitmap image(2, 2);
    image.SetPixel(0, 0, 0xFFFF0000u);
    image.SetPixel(1, 0, 0xFF00FF00u);
    image.SetPixel(0, 1, 0xFF0000FFu);
    image.SetPixel(1, 1, 0xFFFFFF00u);
    // PresentImage runs on another thread, and the image reaches the screen only after the main
    // thread pumps.
    std::thread presenter([&] { window::PresentImage(m_upper, image); });
    presenter.join();
    Pump();
    gdi::CBitmap screen = window::ReadScreen(m_top);
    ASSERT_FALSE(screen.IsEmpty());
    // The child spans (60, 60)-(160, 160): each quarter shows one image pixel.
    EXPECT_EQ(screen.Pixel(70, 70), 0xFFFF0000u);
    EXPECT_EQ(screen.Pixel(150, 70), 0xFF00FF00u);
    EXPECT_EQ(screen.Pixel(70, 150), 0xFF0000FFu);
    EXPECT_EQ(screen.Pixel(150, 150), 0xFFFFFF00u);
    // (20,20) lies in lower outside upper, so the presented image leaves it alone.
    EXPECT_EQ(screen.Pixel(20, 20), m_lowerColor);
}

TEST_F(WindowLayer, PresentedImagesCirculateBackToTheProducer) {
    auto frame = [](std::uint32_t color) {
        gdi::CBitmap image(8, 8);
        gdi::FillRect(image, image.Bounds(), color);
        return image;
    };
    // PresentImage returns a spare bitmap for reuse, or an empty one when it has none.
    EXPECT_TRUE(window::PresentImage(m_upper, frame(0xFF000001u)).IsEmpty()) << "nothing to give back at first";
    // Replaced before the main thread took it: the unseen frame comes back.
    gdi::CBitmap back = window::PresentImage(m_upper, frame(0xFF000002u));
    ASSERT_EQ(back.Width(), 8);
    EXPECT_EQ(back.Pixel(0, 0), 0xFF000001u);
    Pump();  // the window shows frame 2
    EXPECT_TRUE(window::PresentImage(m_upper, frame(0xFF000003u)).IsEmpty()) << "frame 2 is still on show";
    Pump();  // frame 3 replaces frame 2, which becomes the spare
    back = window::PresentImage(m_upper, frame(0xFF000004u));
    ASSERT_EQ(back.Width(), 8);
    EXPECT_EQ(back.Pixel(0, 0), 0xFF000002u);
    Pump();
    // (61,61) is client (1,1) of upper, where frame 4 now shows.
    EXPECT_EQ(window::ReadScreen(m_top).Pixel(61, 61), 0xFF000004u);
}

TEST_F(WindowLayer, TheColourKeyCutsPaintedKeyPixelsButNotPresentedImages) {
    constexpr std::uint32_t WHITE = 0xFFFFFFFFu;
    m_topColor = WHITE;
    m_lowerColor = WHITE;
    for (Handle handle : {m_top, m_lower}) window::Invalidate(handle);
    // The presented image sits on upper and is expected to show in the mask even though the key
    // pixels of top and lower are cut.
    window::PresentImage(m_upper, gdi::CBitmap(4, 4));  // all zero: black, even transparent
    Pump();
    // Writing straight into lower's surface after the pump changes one pixel without a repaint;
    // that pixel is screen (10,10).
    window::BeginPaint(m_lower).SetPixel(0, 0, 0xFFFFFFFEu);  // one pixel off white
    // White 0xFFFFFFFF pixels count as the key 0xFFFFFF and give 0 in the mask, which holds one
    // byte per pixel of the 400x300 client in row-major order.
    std::vector<std::uint8_t> mask = window::detail::ComputeShapeMask(*window::detail::Find(m_top), 0xFFFFFF);
    ASSERT_EQ(mask.size(), 400u * 300u);
    auto shows = [&](int x, int y) { return mask[static_cast<std::size_t>(y) * 400 + x] != 0; };
    EXPECT_FALSE(shows(5, 5));
    EXPECT_FALSE(shows(20, 20));
    EXPECT_TRUE(shows(10, 10));
    EXPECT_TRUE(shows(70, 70));
    // (159,159) is upper's last pixel and (160,160) the first one past it, so the presented image
    // covers exactly the child's area.
    EXPECT_TRUE(shows(159, 159));
    EXPECT_FALSE(shows(160, 160));
    // The dummy system cannot shape windows, so the key is skipped there.
    EXPECT_FALSE(window::HasColorKey(m_top));
}

TEST_F(WindowLayer, PostQuitEndsTheLoopWithItsExitCode) {
    static Handle quitter = 0;
    // A 50x50 child at (300,200) that answers its button release with PostQuit(7).
    quitter = window::CreateChild(m_top, gdi::CRect{300, 200, 50, 50}, [](Handle, const CMessage& message) {
        if (message.m_kind == MessageKind::LButtonUp) window::PostQuit(7);
    });
    window::ShowWindow(quitter, window::ShowCommand::Show);
    // (310,210) lies inside the quitter child, and both events are queued before the loop starts.
    Click({310, 210}, true);
    Click({310, 210}, false);
    // RunMessageLoop dispatches until the quit and returns its code.
    EXPECT_EQ(window::RunMessageLoop(), 7);
    EXPECT_EQ(Pump(), std::nullopt);  // the loop can run again
}

TEST_F(WindowLayer, MessagesPostedFromOtherThreadsArriveInOrderOnTheMainThread) {
    std::thread poster([&] {
        for (std::int64_t id = 1; id <= 3; ++id) {
            CMessage message;
            message.m_kind = MessageKind::Command;
            // All three messages share the command value and differ only in m_param, so the order
            // of arrival can be seen.
            message.m_command = 10050;
            message.m_param = id;
            // The second message goes to upper, which is destroyed before the pump.
            window::PostMessage(id == 2 ? m_upper : m_top, message);
        }
    });
    poster.join();
    window::DestroyWindow(m_upper);  // its message is dropped
    Pump();
    std::vector<CReceived> commands = Received(MessageKind::Command);
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[0].m_window, m_top);
    EXPECT_EQ(commands[0].m_message.m_command, 10050u);
    EXPECT_EQ(commands[0].m_message.m_param, 1);
    // Messages 1 and 3 keep their posting order, with message 2 gone.
    EXPECT_EQ(commands[1].m_message.m_param, 3);
}

TEST(VirtualKeys, TranslateBothWays) {
    using platform::window::detail::SdlKeyFromVirtual;
    using platform::window::detail::VirtualKeyFromSdl;
    // Pairs that map in both directions; for A-Z and 0-9 the virtual code equals the character.
    const std::pair<SDL_Keycode, std::uint32_t> table[] = {
        {SDLK_LEFT, 0x25}, {SDLK_UP, 0x26},  {SDLK_RIGHT, 0x27}, {SDLK_DOWN, 0x28},   {SDLK_SPACE, 0x20},
        {SDLK_a, 'A'},     {SDLK_z, 'Z'},    {SDLK_0, '0'},      {SDLK_RETURN, 0x0D}, {SDLK_ESCAPE, 0x1B},
        {SDLK_F1, 0x70},   {SDLK_F12, 0x7B}, {SDLK_KP_0, 0x60},  {SDLK_KP_9, 0x69},   {SDLK_LSHIFT, 0x10},
    };
    for (const auto& [key, code] : table) {
        EXPECT_EQ(VirtualKeyFromSdl(key), code) << key;
        EXPECT_EQ(SdlKeyFromVirtual(code), key) << code;
    }
    // Right shift shares left shift's code 0x10, so only left shift appears in the round-trip
    // table.
    EXPECT_EQ(VirtualKeyFromSdl(SDLK_RSHIFT), 0x10u);
    // An unknown key maps to 0 in one direction, and an unmapped code maps to SDLK_UNKNOWN in the
    // other.
    EXPECT_EQ(VirtualKeyFromSdl(SDLK_UNKNOWN), 0u);
    EXPECT_EQ(SdlKeyFromVirtual(0xFF), SDLK_UNKNOWN);
}
