// The window layer on a real X server (the test runs under xvfb-run): what
// the screen shows of a colour-keyed top-level window with a presented view,
// read back from the root window over a connection of the test's own.
#include "platform/gdi/draw.h"
#include "platform/window/window.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

namespace window = platform::window;
namespace gdi = platform::gdi;

namespace {

constexpr std::uint32_t FRAME_RED = 0xFFC00000u, KEY_WHITE = 0xFFFFFFFFu, VIEW_GREEN = 0xFF00B000u;
constexpr std::int32_t CORNER = 8;  // the key-coloured square at the window's top-left

// The frame: red, with a key-coloured corner that the shape cuts away.
void FrameProc(window::Handle handle, const window::CMessage& message) {
    if (message.m_kind != window::MessageKind::Paint) return;
    gdi::CBitmap& surface = window::BeginPaint(handle);
    gdi::FillRect(surface, surface.Bounds(), FRAME_RED);
    gdi::FillRect(surface, gdi::CRect{0, 0, CORNER, CORNER}, KEY_WHITE);
    window::EndPaint(handle);
}

void ViewProc(window::Handle, const window::CMessage&) {}

struct CDisplayClose {
    void operator()(Display* display) const { XCloseDisplay(display); }
};

class WindowOnX11 : public ::testing::Test {
protected:
    // One connection for the whole suite: an X server that sees its last
    // client go resets itself, and refuses connections meanwhile.
    static void SetUpTestSuite() {
        setenv("SDL_VIDEODRIVER", "x11", 1);
        s_screen.reset(XOpenDisplay(nullptr));
    }
    static void TearDownTestSuite() { s_screen.reset(); }

    void SetUp() override {
        ASSERT_TRUE(s_screen) << "no X server: run this test under xvfb-run";
        m_session = std::make_unique<window::CSession>();
        ASSERT_TRUE(m_session->IsOpen());
        window::CTopLevelDesc desc;
        desc.m_title = u"x11 test";
        desc.m_rect = gdi::CRect{100, 50, 400, 300};
        desc.m_proc = &FrameProc;
        desc.m_colorKey = 0xFFFFFFu;
        m_top = window::CreateTopLevel(desc);
        ASSERT_NE(m_top, window::NO_WINDOW);
        m_view = window::CreateChild(m_top, gdi::CRect{20, 30, 360, 250}, &ViewProc);
        window::ShowWindow(m_view, window::ShowCommand::Show);
        gdi::CBitmap picture(90, 60);
        gdi::FillRect(picture, picture.Bounds(), VIEW_GREEN);
        window::PresentImage(m_view, std::move(picture));
        window::ShowWindow(m_top, window::ShowCommand::Show);
    }

    void TearDown() override { m_session.reset(); }

    // The colour the screen shows at (x, y), 0xRRGGBB.
    std::uint32_t ScreenPixel(std::int32_t x, std::int32_t y) {
        XImage* image = XGetImage(s_screen.get(), DefaultRootWindow(s_screen.get()), x, y, 1, 1, AllPlanes, ZPixmap);
        if (!image) return 0x1000000u;  // no colour at all
        auto pixel = static_cast<std::uint32_t>(XGetPixel(image, 0, 0)) & 0xFFFFFFu;
        XDestroyImage(image);
        return pixel;
    }

    // Runs the message loop until the screen shows colour at (x, y), for at most two seconds.
    bool PumpUntilScreenShows(std::int32_t x, std::int32_t y, std::uint32_t color) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (std::chrono::steady_clock::now() < end) {
            window::PumpMessages();
            if (ScreenPixel(x, y) == (color & 0xFFFFFFu)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    static inline std::unique_ptr<Display, CDisplayClose> s_screen;
    std::unique_ptr<window::CSession> m_session;
    window::Handle m_top = window::NO_WINDOW, m_view = window::NO_WINDOW;
};

TEST_F(WindowOnX11, TheColourKeyCutsTheWindowsShape) {
    ASSERT_TRUE(window::HasColorKey(m_top));
    ASSERT_TRUE(PumpUntilScreenShows(100 + 10, 50 + 10, FRAME_RED));
    EXPECT_EQ(ScreenPixel(100 + 200, 50 + 150), VIEW_GREEN & 0xFFFFFFu);
    // The corner shows what lies below the window, not the key colour.
    EXPECT_NE(ScreenPixel(100 + 2, 50 + 2), KEY_WHITE & 0xFFFFFFu);
    EXPECT_NE(ScreenPixel(100 + 2, 50 + 2), FRAME_RED & 0xFFFFFFu);
}

// Between a maximise or restore and the first composition at the new size,
// the screen keeps showing the window's last picture where it stays inside
// the window: never the desktop behind it.
TEST_F(WindowOnX11, AResizedWindowKeepsItsPictureUntilItIsComposedAnew) {
    ASSERT_TRUE(PumpUntilScreenShows(100 + 200, 50 + 150, VIEW_GREEN));
    const gdi::CRect work = window::GetScreenInfo().m_workArea;
    for (int cycle = 0; cycle < 3; ++cycle) {
        window::ShowWindow(m_top, window::ShowCommand::Maximize);
        // The window now lies at the work area's corner; its old picture
        // stays at its top-left until the loop composes it anew.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_EQ(ScreenPixel(work.m_x + 200, work.m_y + 150), VIEW_GREEN & 0xFFFFFFu) << "cycle " << cycle;
        ASSERT_TRUE(PumpUntilScreenShows(work.m_x + 10, work.m_y + 10, FRAME_RED));

        window::ShowWindow(m_top, window::ShowCommand::Restore);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_EQ(ScreenPixel(100 + 200, 50 + 150), VIEW_GREEN & 0xFFFFFFu) << "cycle " << cycle;
        ASSERT_TRUE(PumpUntilScreenShows(100 + 10, 50 + 10, FRAME_RED));
        EXPECT_NE(ScreenPixel(100 + 2, 50 + 2), KEY_WHITE & 0xFFFFFFu) << "the shape follows the size";
    }
}

}  // namespace
