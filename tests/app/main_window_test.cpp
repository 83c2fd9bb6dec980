// The whole program in-process under SDL's dummy video driver: CMainWindow
// starts in a fresh start directory, input is injected through the platform
// layer, and the test looks at config.ini, the window's placement and what
// the window shows.
#include "StartedApp.h"
#include "app/CMainWindow.h"
#include "app/WindowGeometry.h"
#include "render/CCamera.h"
#include "TempDir.h"
#include "button_pictures.h"
#include "platform/base/fs.h"
#include "platform/window/input.h"
#include "platform/window/window.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>
#include <thread>
#include <chrono>

namespace window = platform::window;
namespace input = platform::window::input;
namespace gdi = platform::gdi;
using window::CPoint;

namespace {

// The key table in the order config.ini is written.
const char* const KEY_TABLE[34] = {
    "ModelPath",      "ExtModel",       "ExtAnim",        "ExtCdr",         "ExtDae",         "BKColorA",
    "BKColorR",       "BKColorG",       "BKColorB",       "TextColorA",     "TextColorR",     "TextColorG",
    "TextColorB",     "BarColorA",      "BarColorR",      "BarColorG",      "BarColorB",      "ViewerBKColorA",
    "ViewerBKColorR", "ViewerBKColorG", "ViewerBKColorB", "MenuBKColorA",   "MenuBKColorR",   "MenuBKColorG",
    "MenuBKColorB",   "MenuTextColorA", "MenuTextColorR", "MenuTextColorG", "MenuTextColorB", "LightPosX",
    "LightPosY",      "LightPosZ",      "RotationX",      "RotationZ",
};

// One line of a written config.ini. A line without " = " keeps the whole line as m_key and an
// empty m_value, so a malformed line shows up as a wrong key.
struct CEntry {
    std::string m_key, m_value;
};

// Reads in binary so CR LF endings reach ParseCanonical unchanged; a file that cannot be opened
// gives an empty string.
std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Splits a written config.ini into its "Key = value" lines, each ended by CR LF.
std::vector<CEntry> ParseCanonical(const std::string& text) {
    std::vector<CEntry> entries;
    std::size_t start = 0;
    // Each pass takes the text up to the next CR LF: "A = 1\r\nB\r\n" gives {A, 1} and {B, ""} and
    // leaves start at 10, the text's size.
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
        std::string line = text.substr(start, end - start);
        // The separator is space, equals, space, so an unspaced "Key=value" line counts as a key
        // with no value and fails the key check.
        std::size_t equals = line.find(" = ");
        entries.push_back(equals == std::string::npos ? CEntry{line, ""}
                                                      : CEntry{line.substr(0, equals), line.substr(equals + 3)});
    }
    // Bytes after the last CR LF, such as an LF-only or unterminated last line, never become an
    // entry, so they are flagged here.
    EXPECT_EQ(start, text.size()) << "text after the last line end";
    return entries;
}

// The first entry with the key wins. The "<missing>" result makes an absent key fail the caller's
// comparison with a readable value.
std::string ValueOf(const std::vector<CEntry>& entries, const std::string& key) {
    for (const CEntry& entry : entries)
        if (entry.m_key == key) return entry.m_value;
    return "<missing>";
}

// Each test runs a fresh app in its own temporary directory. That directory is made current before
// the app starts, so config.ini is read and written there.
class MainWindowRun : public ::testing::Test {
protected:
    // Set once, before any test of the suite starts the app, so no real display is needed.
    static void SetUpTestSuite() { setenv("SDL_VIDEODRIVER", "dummy", 1); }

    void SetUp() override {
        m_temp = std::make_unique<CTempDir>();
        m_dir = m_temp->Path();
        ASSERT_TRUE(m_temp->MakeCurrent());
    }
    // The app is closed before the temporary directory object is released. Close is also reached
    // here in tests that already closed the app themselves.
    void TearDown() override {
        m_app.Close();
        m_temp.reset();
    }

    // Binary mode keeps CR LF and zero bytes as given. The temporary stream is flushed and closed
    // at the end of the statement, before Start can read the file.
    void WriteConfig(const std::string& bytes) { std::ofstream(m_dir / "config.ini", std::ios::binary) << bytes; }

    // The button pictures must be on disk before the app starts for the buttons to show them. The
    // first Pump lets start-up messages run and checks that they did not end the program.
    void Start(bool withPictures = true) {
        if (withPictures) {
            ASSERT_TRUE(assetgen::WriteButtonPictures(m_dir));
        }
        ASSERT_NO_FATAL_FAILURE(m_app.Start());
        ASSERT_TRUE(window::IsWindow(m_app->Handle()));
        ASSERT_EQ(Pump(), std::nullopt);
    }

    // Runs the loop until it ends or has nothing left to do; the exit code
    // once it has ended.
    static std::optional<std::int32_t> Pump() {
        // Runs at most five rounds of PumpMessages. An exit code from any round is returned at
        // once, and std::nullopt means the program is still running.
        for (int round = 0; round < 5; ++round)
            if (std::optional<std::int32_t> exitCode = window::PumpMessages()) return exitCode;
        return std::nullopt;
    }

    // An ASSERT inside these helpers returns only from the helper. After a failed injection the
    // calling test goes on, with the failure recorded.
    void Press(CPoint point) { ASSERT_TRUE(input::PushMouseButton(m_app->Handle(), point, input::MouseButton::Left, true)); }
    void Release(CPoint point) { ASSERT_TRUE(input::PushMouseButton(m_app->Handle(), point, input::MouseButton::Left, false)); }
    void Move(CPoint point) { ASSERT_TRUE(input::PushMouseMove(m_app->Handle(), point)); }
    // Press and release at the same centre make a full click. The result is the exit code if the
    // click ended the program: 1 for the close button, std::nullopt for maximise and minimise.
    std::optional<std::int32_t> Click(const CCustomButton& button) {
        Press(Centre(button));
        Release(Centre(button));
        return Pump();
    }
    // A button's centre in the main window's client coordinates, wherever it now is.
    static CPoint Centre(const CCustomButton& button) {
        // Uses integer halves, so a 28-pixel button at x 1325 gives a centre x of 1339.
        gdi::CRect rect = window::GetWindowRect(button.m_hWnd);
        return CPoint{rect.m_x + rect.m_width / 2, rect.m_y + rect.m_height / 2};
    }
    // config.ini of the start directory, checked to hold the key table in order.
    std::vector<CEntry> ReadWrittenConfig() const {
        std::vector<CEntry> entries = ParseCanonical(ReadFile(m_dir / "config.ini"));
        EXPECT_EQ(entries.size(), 34u);
        // The bound keeps indexing inside a short list; the list's wrong length is still reported
        // by the size check above.
        for (std::size_t i = 0; i < std::min<std::size_t>(entries.size(), 34); ++i) EXPECT_EQ(entries[i].m_key, KEY_TABLE[i]);
        return entries;
    }
    gdi::CRect MainRect() const { return window::GetWindowRect(m_app->Handle()); }

    // Held by pointer so SetUp can create a new directory for each test and TearDown can release
    // it after the app is closed.
    std::unique_ptr<CTempDir> m_temp;
    std::filesystem::path m_dir;
    // Declared last, so it is also destroyed before m_temp and m_dir.
    CStartedApp m_app;
};

}  // namespace

TEST_F(MainWindowRun, TheCloseButtonWritesTheKeyTableIntoTheStartDirectoryAndEndsWithOne) {
    Start();
    EXPECT_FALSE(std::filesystem::exists(m_dir / "config.ini"));  // nothing written before the close
    EXPECT_EQ(m_app->BackgroundColor()[1], 140);  // the defaults, not the placeholders
    EXPECT_EQ(m_app->BarColor()[1], 100);
    // Exit code 1 comes back from the pump that handled the click, and config.ini must exist right
    // after it.
    EXPECT_EQ(Click(*m_app->CloseButton()), 1);
    std::vector<CEntry> entries = ReadWrittenConfig();
    ASSERT_EQ(entries.size(), 34u);
    EXPECT_EQ(ValueOf(entries, "ModelPath"), "mabu1.43a.dae");
    EXPECT_EQ(ValueOf(entries, "BKColorR"), "140");
    // Floating values are written back with six decimals.
    EXPECT_EQ(ValueOf(entries, "RotationZ"), "-2.500000");
}

TEST_F(MainWindowRun, AHostileConfigIsReadSafelyAndWrittenBackCanonically) {
    // One CR LF line made of binary bytes before an equals sign, a zero byte, and an
    // assignment-looking tail after it.
    const char junkBytes[] = "\x01\x02\xff\xfe=\x80\x81 \x7f\x00\x13 BKColorB = 99\r\n";
    std::string junk(junkBytes, sizeof junkBytes - 1);  // with its zero byte
    // In order, these lines cover: spaces around key and value are trimmed, keys match case by
    // case, a later duplicate wins, LF-only endings are read, an out-of-range value is kept, a
    // 5000-byte line, the binary junk line, numbers followed by text keep their leading number,
    // and a last key with no value and no line end keeps its default.
    WriteConfig("   BKColorR   =    220   \r\n"
                "bkcolorg = 1\r\n"
                "BarColorR = 10\nBarColorR=20\n"
                "BKColorA=300\n"
                "LightPosX = 3\n"
                "ModelPath = " + std::string(4988, 'x') + "\n" +
                junk +
                "BKColorB = 12abc\n"
                "RotationX = 2.5 trailing words\n"
                "BKColorG =");
    Start();
    // Index 0 is the A component, then R, G and B. The out-of-range 300 is stored unchanged.
    EXPECT_EQ(m_app->BackgroundColor()[0], 300);
    EXPECT_EQ(m_app->BackgroundColor()[1], 220);
    EXPECT_EQ(m_app->BackgroundColor()[2], 110);  // wrong case and a key without a value leave the default
    EXPECT_EQ(m_app->BackgroundColor()[3], 12);
    EXPECT_EQ(m_app->BarColor()[1], 20);  // the later line wins
    EXPECT_EQ(Click(*m_app->CloseButton()), 1);
    std::vector<CEntry> entries = ReadWrittenConfig();
    ASSERT_EQ(entries.size(), 34u);
    EXPECT_EQ(ValueOf(entries, "BKColorA"), "300");
    EXPECT_EQ(ValueOf(entries, "BKColorR"), "220");
    EXPECT_EQ(ValueOf(entries, "BKColorG"), "110");
    EXPECT_EQ(ValueOf(entries, "BKColorB"), "12");
    EXPECT_EQ(ValueOf(entries, "BarColorR"), "20");
    // A value written as an integer comes back in the six-decimal floating form.
    EXPECT_EQ(ValueOf(entries, "LightPosX"), "3.000000");
    EXPECT_EQ(ValueOf(entries, "RotationX"), "2.500000");
    // The 5000-byte line is read in pieces; the first piece's value is kept.
    std::string modelPath = ValueOf(entries, "ModelPath");
    // Together these bounds accept a first piece of 901 to 1023 value bytes. The all-x check shows
    // that nothing from the rest of the line or the next line was joined to it.
    EXPECT_GT(modelPath.size(), 900u);
    EXPECT_LE(modelPath.size(), 1023u);
    EXPECT_EQ(modelPath.find_first_not_of('x'), std::string::npos);
}

// The start directory is kept from start-up, so a later change of the current directory does not
// move config.ini.
TEST_F(MainWindowRun, ClosingStillWritesIntoTheStartDirectoryAfterTheCurrentDirectoryMoved) {
    Start();
    std::filesystem::create_directories(m_dir / "model");
    ASSERT_TRUE(platform::fs::SetCurrentDir((m_dir / "model").u16string()));
    EXPECT_EQ(Click(*m_app->CloseButton()), 1);
    EXPECT_TRUE(std::filesystem::exists(m_dir / "config.ini"));
    EXPECT_FALSE(std::filesystem::exists(m_dir / "model" / "config.ini"));
}

// The close acts on the release even though the pointer has left the button by then.
TEST_F(MainWindowRun, PressOnCloseMoveAwayAndReleaseStillSavesAndQuits) {
    Start();
    Press(Centre(*m_app->CloseButton()));
    Move(CPoint{200, 300});
    Release(CPoint{200, 300});
    EXPECT_EQ(Pump(), 1);
    EXPECT_TRUE(std::filesystem::exists(m_dir / "config.ini"));
}

// Each request gets its own app. config.ini is removed first so the exists check sees this round's
// write, and the app is closed at the end so the next Start begins fresh.
TEST_F(MainWindowRun, EveryCloseRequestOfTheSystemSavesAndQuitsLikeTheCloseButton) {
    enum class Request { WindowManagerClose, CloseShortcut, SystemQuit };
    for (Request request : {Request::WindowManagerClose, Request::CloseShortcut, Request::SystemQuit}) {
        std::filesystem::remove(m_dir / "config.ini");
        Start();
        if (request == Request::WindowManagerClose) {
            ASSERT_TRUE(input::PushCloseRequest(m_app->Handle()));
        }
        if (request == Request::CloseShortcut) {
            ASSERT_TRUE(input::PushKey(m_app->Handle(), window::KEY_F4, true, false, true));
        }
        if (request == Request::SystemQuit) {
            ASSERT_TRUE(input::PushQuitRequest());
        }
        EXPECT_EQ(Pump(), 1);
        EXPECT_TRUE(std::filesystem::exists(m_dir / "config.ini"));
        m_app.Close();
    }
}

// The live window is compared with a fresh computation from the same screen, so the check holds
// for whatever screen the dummy driver reports.
TEST_F(MainWindowRun, TheWindowAndItsButtonsStandWhereTheGeometrySays) {
    Start();
    window::CScreenInfo screen = window::GetScreenInfo();
    CWindowGeometry geometry = ComputeWindowGeometry(screen);
    EXPECT_EQ(m_app->Geometry().m_screenWidth, screen.m_width);
    EXPECT_EQ(MainRect(), (gdi::CRect{geometry.m_windowX, geometry.m_windowY, geometry.m_windowWidth, geometry.m_windowHeight}));
    CButtonLayout layout = ComputeButtonLayout(geometry.m_windowWidth, geometry.m_titleBarHeight);
    EXPECT_EQ(window::GetWindowRect(m_app->CloseButton()->m_hWnd), (gdi::CRect{layout.m_closeX, layout.m_top, layout.m_size, layout.m_size}));
    EXPECT_EQ(window::GetWindowRect(m_app->MaximizeButton()->m_hWnd).m_x, layout.m_maximizeX);
    EXPECT_EQ(window::GetWindowRect(m_app->MinimizeButton()->m_hWnd).m_x, layout.m_minimizeX);
    EXPECT_TRUE(window::IsVisible(m_app->Handle()));
    // The off-screen bitmap is as wide as the screen, not the window, and its rows are stored
    // bottom up.
    EXPECT_EQ(m_app->OffscreenBitmap().Width(), screen.m_width);
    EXPECT_EQ(m_app->OffscreenBitmap().Order(), gdi::CBitmap::RowOrder::BottomUp);
}

TEST_F(MainWindowRun, ThePaintShowsBarFrameBackgroundAndTheDerivedTextColour) {
    // 300 paints as its low byte 44; the text takes each component + 50 modulo 256.
    WriteConfig("BKColorA = 255\nBKColorR = 220\nBKColorG = 300\nBKColorB = 10\n"
                "BarColorA = 255\nBarColorR = 30\nBarColorG = 60\nBarColorB = 90\n");
    Start();
    // 220, 44 and 10 give DC 2C 0A. The text colour is 220 + 50 = 270 mod 256 = 14 (0E), 44 + 50 =
    // 94 (5E) and 10 + 50 = 60 (3C), with alpha kept at FF.
    const std::uint32_t background = 0xFFDC2C0Au, bar = 0xFF1E3C5Au, text = 0xFF0E5E3Cu;
    // The view covers the background: shown, its picture is there (black
    // until the first frame, then the cleared scene's grey, or the back
    // buffer's darker grey where the start directory has no shaders).
    std::uint32_t viewPixel = window::ReadScreen(m_app->Handle()).Pixel(m_app->Geometry().m_windowWidth / 2, m_app->Geometry().m_windowHeight / 2);
    EXPECT_TRUE(viewPixel == 0xFF000000u || viewPixel == 0xFFCCCCCCu || viewPixel == 0xFF333333u) << std::hex << viewPixel;
    // Hidden, the main window's own paint shows beneath it.
    window::ShowWindow(m_app->View()->Handle(), window::ShowCommand::Hide);
    gdi::CBitmap screen = window::ReadScreen(m_app->Handle());
    const int w = m_app->Geometry().m_windowWidth, h = m_app->Geometry().m_windowHeight, t = m_app->Geometry().m_titleBarHeight;
    ASSERT_EQ(screen.Width(), w);
    ASSERT_EQ(screen.Height(), h);
    // Row t / 2 lies inside the title bar, which is painted in the bar colour.
    EXPECT_EQ(screen.Pixel(w / 2, t / 2), bar);
    EXPECT_EQ(screen.Pixel(w / 2, h / 2), background);
    // Columns 0 to 3 on each side and the last four rows form the bar-coloured frame. Column 4,
    // column w − 5, row h − 5 and row t, the first row below the title bar, are background.
    for (CPoint frame : {CPoint{0, h / 2}, CPoint{3, h / 2}, CPoint{w - 1, h / 2}, CPoint{w - 4, h / 2}, CPoint{w / 2, h - 1},
                         CPoint{w / 2, h - 4}})
        EXPECT_EQ(screen.Pixel(frame.m_x, frame.m_y), bar) << frame.m_x << "," << frame.m_y;
    for (CPoint inside : {CPoint{4, h / 2}, CPoint{w - 5, h / 2}, CPoint{w / 2, h - 5}, CPoint{w / 2, t}})
        EXPECT_EQ(screen.Pixel(inside.m_x, inside.m_y), background) << inside.m_x << "," << inside.m_y;
    // Title text is looked for in the left third of the title bar. More than 20 pixels of exactly
    // the derived colour count as drawn text.
    int textPixels = 0;
    for (int y = 0; y < t; ++y)
        for (int x = 0; x < w / 3; ++x) textPixels += screen.Pixel(x, y) == text;
    EXPECT_GT(textPixels, 20);
}

TEST_F(MainWindowRun, DraggingTheTitleBarMovesTheWindowAndThePointerStaysOnIt) {
    Start();
    gdi::CRect start = MainRect();
    // (100, 5) lies in the title bar, so the press starts a drag; moving to (150, 35) shifts the
    // window by 50 and 30.
    Press(CPoint{100, 5});
    Move(CPoint{150, 35});
    Pump();
    EXPECT_EQ(MainRect(), (gdi::CRect{start.m_x + 50, start.m_y + 30, start.m_width, start.m_height}));
    // The window moved under the pointer: 10 pixels more to the right is
    // (110, 5) in the moved window.
    Move(CPoint{110, 5});
    Release(CPoint{110, 5});
    Pump();
    EXPECT_EQ(MainRect(), (gdi::CRect{start.m_x + 60, start.m_y + 30, start.m_width, start.m_height}));
    // The new position is also kept in Geometry, and a restore from maximised returns to it.
    EXPECT_EQ(m_app->Geometry().m_windowX, start.m_x + 60);
    EXPECT_FALSE(m_app->IsDragging());
    // Moving without a held button does nothing.
    Move(CPoint{300, 5});
    Pump();
    EXPECT_EQ(MainRect().m_x, start.m_x + 60);
}

TEST_F(MainWindowRun, APressOnTheFrameBelowTheTitleBarDoesNotDrag) {
    Start();
    gdi::CRect start = MainRect();
    // Two pixels above the bottom edge is frame, not title bar, so this press must not start a
    // drag.
    CPoint frame{m_app->Geometry().m_windowWidth / 2, m_app->Geometry().m_windowHeight - 2};
    Press(frame);
    Move(CPoint{frame.m_x + 40, frame.m_y - 40});
    Release(CPoint{frame.m_x + 40, frame.m_y - 40});
    Pump();
    EXPECT_EQ(MainRect(), start);
}

TEST_F(MainWindowRun, MaximiseCoversTheScreenHoldsStillAndRestoresToTheLastDraggedPlace) {
    Start();
    // A drag of −20, +20 first, so the restore below can be told apart from the start-up place.
    Press(CPoint{100, 5});
    Move(CPoint{80, 25});
    Release(CPoint{80, 25});
    Pump();
    gdi::CRect dragged = MainRect();
    const int screenWidth = m_app->Geometry().m_screenWidth, screenHeight = m_app->Geometry().m_screenHeight;

    // The maximise button toggles the state and never ends the program.
    EXPECT_EQ(Click(*m_app->MaximizeButton()), std::nullopt);
    EXPECT_TRUE(m_app->IsMaximized());
    EXPECT_EQ(MainRect(), (gdi::CRect{0, 0, screenWidth, screenHeight}));
    CButtonLayout wide = ComputeButtonLayout(screenWidth, m_app->Geometry().m_titleBarHeight);
    EXPECT_EQ(window::GetWindowRect(m_app->CloseButton()->m_hWnd).m_x, wide.m_closeX);
    EXPECT_EQ(window::GetWindowRect(m_app->MinimizeButton()->m_hWnd).m_x, wide.m_minimizeX);
    gdi::CBitmap screen = window::ReadScreen(m_app->Handle());
    ASSERT_EQ(screen.Width(), screenWidth);
    // Two pixels in from the new right edge is frame. Its 100 matches the default bar red seen in
    // the first test.
    EXPECT_EQ(screen.Pixel(screenWidth - 2, screenHeight / 2), gdi::ColorFromArgb(255, 100, 70, 70));  // frame at the new edge

    // Dragging the title bar of the maximised window moves nothing.
    Press(CPoint{100, 5});
    Move(CPoint{300, 200});
    Release(CPoint{300, 200});
    Pump();
    EXPECT_EQ(MainRect(), (gdi::CRect{0, 0, screenWidth, screenHeight}));

    EXPECT_EQ(Click(*m_app->MaximizeButton()), std::nullopt);
    EXPECT_FALSE(m_app->IsMaximized());
    EXPECT_EQ(MainRect(), dragged);
    CButtonLayout narrow = ComputeButtonLayout(m_app->Geometry().m_windowWidth, m_app->Geometry().m_titleBarHeight);
    EXPECT_EQ(window::GetWindowRect(m_app->CloseButton()->m_hWnd).m_x, narrow.m_closeX);
}

TEST_F(MainWindowRun, TheFrameTickRunsOnThroughDragMaximiseAndRestoreAndTheViewFollowsTheWindow) {
    Start();
    // Liveness only: the limit makes a stalled tick fail instead of hang.
    auto ticksGoOn = [&] {
        // Waits for two more frames than now, within ten seconds, pumping between checks so
        // messages keep flowing.
        std::uint64_t target = m_app->View()->FrameCount() + 2;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (m_app->View()->FrameCount() < target && std::chrono::steady_clock::now() < deadline) {
            Pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return m_app->View()->FrameCount() >= target;
    };
    auto viewRect = [&](int width, int height) {
        return ComputeViewRect(width, height, m_app->Geometry().m_borderWidth, m_app->Geometry().m_borderHeight, m_app->Geometry().m_titleBarHeight);
    };
    EXPECT_TRUE(ticksGoOn());
    Press(CPoint{100, 5});
    Move(CPoint{140, 35});
    // The button is still held here; the release comes after.
    EXPECT_TRUE(ticksGoOn()) << "while the title bar is held and dragged";
    Release(CPoint{140, 35});
    EXPECT_EQ(Click(*m_app->MaximizeButton()), std::nullopt);
    // The view rectangle follows the maximised window size, computed with the same borders and
    // title bar.
    EXPECT_EQ(window::GetWindowRect(m_app->View()->Handle()), viewRect(m_app->Geometry().m_screenWidth, m_app->Geometry().m_screenHeight));
    EXPECT_TRUE(ticksGoOn()) << "maximised";
    EXPECT_EQ(Click(*m_app->MaximizeButton()), std::nullopt);
    EXPECT_EQ(window::GetWindowRect(m_app->View()->Handle()), viewRect(m_app->Geometry().m_windowWidth, m_app->Geometry().m_windowHeight));
    EXPECT_TRUE(ticksGoOn()) << "restored";
    // Exact float equality holds because the expected value is the same division of the restored
    // size, and dragging never changed that size.
    EXPECT_EQ(m_app->View()->Camera()->m_aspect,
              static_cast<float>(m_app->Geometry().m_windowWidth) / static_cast<float>(m_app->Geometry().m_windowHeight))
        << "the camera keeps the aspect of start-up";
}

TEST_F(MainWindowRun, MinimiseKeepsTheMaximisedFlag) {
    Start();
    // The click's exit code is ignored; minimising does not end the program.
    Click(*m_app->MinimizeButton());
    EXPECT_EQ(window::GetShowState(m_app->Handle()), window::SizeType::Minimized);
    // Minimising leaves the maximised flag at false.
    EXPECT_FALSE(m_app->IsMaximized());
    gdi::CRect before = MainRect();
    // Restoring returns the window to the rectangle read while it was minimised.
    window::ShowWindow(m_app->Handle(), window::ShowCommand::Restore);
    Pump();
    EXPECT_EQ(MainRect(), before);
}

TEST_F(MainWindowRun, ButtonsShowTheirPicturesAndThePressedOneWhileHeld) {
    Start();
    // Sums red, green and blue over the button's rectangle on a fresh screen read, so a darker
    // picture gives a smaller sum.
    auto brightness = [&](const CCustomButton& button) {
        gdi::CBitmap screen = window::ReadScreen(m_app->Handle());
        gdi::CRect rect = window::GetWindowRect(button.m_hWnd);
        long sum = 0;
        for (int y = rect.m_y; y < rect.m_y + rect.m_height; ++y)
            for (int x = rect.m_x; x < rect.m_x + rect.m_width; ++x) {
                std::uint32_t p = screen.Pixel(x, y);
                sum += gdi::RedOf(p) + gdi::GreenOf(p) + gdi::BlueOf(p);
            }
        return sum;
    };
    long normal = brightness(*m_app->CloseButton());
    EXPECT_GT(normal, 0);
    Press(Centre(*m_app->CloseButton()));
    Pump();
    // Pressing alone only marks the button as pressed; the close waits for the release.
    EXPECT_TRUE(m_app->CloseButton()->m_isPressed);
    long pressed = brightness(*m_app->CloseButton());
    EXPECT_LT(pressed, normal);  // the pressed picture is the darker one
    EXPECT_GT(pressed, 0);
    Release(Centre(*m_app->CloseButton()));
    // Releasing on the button completes the click, which ends the program with exit code 1.
    EXPECT_EQ(Pump(), 1);
}

TEST_F(MainWindowRun, WithoutPicturesTheButtonsAreBlackSquaresThatStillAct) {
    Start(false);
    gdi::CBitmap screen = window::ReadScreen(m_app->Handle());
    for (const CCustomButton* button : {static_cast<const CCustomButton*>(m_app->CloseButton()),
                                        static_cast<const CCustomButton*>(m_app->MaximizeButton()),
                                        static_cast<const CCustomButton*>(m_app->MinimizeButton())}) {
        gdi::CRect rect = window::GetWindowRect(button->m_hWnd);
        for (int y = rect.m_y; y < rect.m_y + rect.m_height; ++y)
            for (int x = rect.m_x; x < rect.m_x + rect.m_width; ++x) ASSERT_EQ(screen.Pixel(x, y), 0xFF000000u);
    }
    // With no pict folder on disk, loading fails.
    EXPECT_FALSE(m_app->CloseButton()->LoadImages(u"./pict/ButtonClose.png", u"./pict/ButtonCloseDown.png"));
    // The buttons still act: maximise works, and close saves and exits with 1.
    Click(*m_app->MaximizeButton());
    EXPECT_TRUE(m_app->IsMaximized());
    EXPECT_EQ(Click(*m_app->CloseButton()), 1);
    EXPECT_TRUE(std::filesystem::exists(m_dir / "config.ini"));
}

TEST_F(MainWindowRun, PicturesThatLoadAreReported) {
    Start();
    // LoadImages reports true only when both pictures load; one missing picture makes it false.
    EXPECT_TRUE(m_app->MinimizeButton()->LoadImages(u"./pict/ButtonMin.png", u"./pict/ButtonMinDown.png"));
    EXPECT_FALSE(m_app->MinimizeButton()->LoadImages(u"./pict/ButtonMin.png", u"./pict/missing.png"));
}

// A screen with no area gives a window with no size, which cannot be
// created: Initialize says so and builds nothing else.
TEST(MainWindowStart, InitializeFailsWhenTheMainWindowCannotBeCreated) {
    // This test is outside the fixture, so it sets the dummy driver itself and opens a session
    // before any window is made.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    window::CSession session;
    ASSERT_TRUE(session.IsOpen());
    CMainWindow app{window::CScreenInfo{}};
    // Initialize fails and leaves no window and no buttons behind.
    EXPECT_FALSE(app.Initialize());
    EXPECT_FALSE(window::IsWindow(app.Handle()));
    EXPECT_EQ(app.CloseButton(), nullptr);
}
