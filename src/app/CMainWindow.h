// CMainWindow: the application object and the main window.
//
// One instance owns everything: the settings (CConfig), the off-screen bitmap
// the window paints through, and the three title-bar buttons; the 3D view and
// the sound manager join it as they are built. The entry point constructs it
// (start directory, screen geometry, config.ini), calls Initialize (windows,
// buttons, then show) and runs the message loop until
// the close button, or a close request of the system, saves the settings
// into the start directory and posts the quit message with exit code 1.
//
// The main window is a borderless top-level window whose title bar, 4-pixel
// frame and title text are painted here; white (the colour key) is
// see-through where the window system supports it. It is dragged by its title
// bar and maximised over the whole screen by its maximise button.
//
// Main thread only; the frame tick never touches these fields.
#pragma once

#include "app/CConfig.h"
#include "app/CDispWindow.h"
#include "app/CGameSession.h"
#include "app/CCustomButton.h"
#include "app/CommandLine.h"
#include "app/CModelWatcher.h"
#include "app/ReplayRun.h"
#include "app/WindowGeometry.h"
#include "audio/CSoundManager.h"
#include "audio/SoundIds.h"
#include "core/CText.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/text.h"
#include "platform/window/window.h"

#include <cstdint>
#include <memory>

struct CGameWorld;

class CMainWindow {
public:
    // Takes the start directory and the primary screen, loads config.ini.
    // Creates no window.
    CMainWindow();
    // As above for a given screen (tests try other screens).
    explicit CMainWindow(const platform::window::CScreenInfo& screen);
    ~CMainWindow();
    CMainWindow(const CMainWindow&) = delete;
    CMainWindow& operator=(const CMainWindow&) = delete;

    // Builds the windows and buttons, shows the main window. False when the
    // main window could not be created (nothing else is built then).
    bool Initialize();

    // Lays the window out for a new show state (restored, minimised, maximised).
    void OnSize(platform::window::SizeType sizeType);
    // Paints the whole window into target through the off-screen bitmap.
    void OnPaint(platform::gdi::CBitmap& target);
    // Makes the start directory current, saves the settings and ends the
    // message loop with exit code 1: the close button's action, also taken
    // when the system asks the window to close.
    void SaveSettingsAndQuit();
    // The display is gone: stops the frame tick, finishes the recording and
    // saves the settings as the close does, without touching any window
    // (the entry point then ends the program at once).
    void KeepStateWithoutDisplay();

    // The current size: the screen's while maximised, else the restored size.
    std::int32_t CurrentWidth() const { return m_isMaximized ? m_geometry.m_screenWidth : m_geometry.m_windowWidth; }
    std::int32_t CurrentHeight() const { return m_isMaximized ? m_geometry.m_screenHeight : m_geometry.m_windowHeight; }

    // What the entry point hands over before Initialize: the options, and
    // with --replay the run to play, with --record where the input goes.
    void SetCommandLine(CCommandLine options) { m_session->SetOptions(std::move(options)); }
    void SetReplay(std::unique_ptr<CReplayPlayer> replay) { m_session->SetReplay(std::move(replay)); }
    void SetRecorder(std::unique_ptr<CReplayWriter> recorder) { m_session->SetRecorder(std::move(recorder)); }

    // What the window is and holds (main thread; tests read it).
    platform::window::Handle Handle() const { return m_hWnd; }
    const CWindowGeometry& Geometry() const { return m_geometry; }
    const std::int32_t (&BackgroundColor() const)[4] { return m_bkColor; }
    const std::int32_t (&BarColor() const)[4] { return m_barColor; }
    bool IsMaximized() const { return m_isMaximized; }
    bool IsDragging() const { return m_isDragging; }
    const platform::gdi::CBitmap& OffscreenBitmap() const { return m_dib; }
    const CConfig& Config() const { return *m_config; }
    CDispWindow* View() const { return m_view.get(); }
    CSoundManager* Sound() const { return m_session->Sound(); }
    CGameWorld* World() const { return m_session->World(); }
    CModelWatcher* Watcher() const { return m_session->Watcher(); }
    CButtonClose* CloseButton() const { return m_buttonClose.get(); }
    CButtonMaximize* MaximizeButton() const { return m_buttonMaximize.get(); }
    CButtonMinimize* MinimizeButton() const { return m_buttonMinimize.get(); }

    // The title-bar buttons' actions.
    void ToggleMaximized();
    void Minimize();

    // Every message of the main window (reached through window::ForwardToObject).
    void OnMessage(const platform::window::CMessage& message);

private:
    bool CreateMainWindow();
    // False when a button's window could not be made.
    bool CreateButtons();
    void PlaceButtons(std::int32_t width);
    void CreateView();
    // Moves the view into its rectangle for a window of width x height.
    void PlaceView(std::int32_t width, std::int32_t height);
    void OnLButtonDown(platform::window::CPoint point);
    void OnMouseMove(platform::window::CPoint point);
    void OnLButtonUp();
    void Repaint();

    platform::text::CFont m_titleFont;  // opened at the first paint
    platform::window::Handle m_hWnd = platform::window::NO_WINDOW;
    CText m_startDir{};  // the current directory at construction
    // The screen, the restored size and position (moved by dragging), the
    // title bar and the DPI, computed once from the screen.
    CWindowGeometry m_geometry{};
    std::int32_t m_bkColor[4] = {0, 0, 0, 0};   // A, R, G, B; low bytes used
    std::int32_t m_barColor[4] = {0, 0, 0, 0};  // title bar and frame
    bool m_isDragging = false;      // left button went down on the main window, not yet released
    bool m_dragInTitleBar = false;  // and that press was inside the title bar
    bool m_isMaximized = false;
    platform::window::CPoint m_dragPoint{0, 0};  // last drag position, screen coordinates
    platform::gdi::CBitmap m_dib;  // off-screen bitmap of the screen's size, rows bottom-up
    std::int32_t m_dibWidth = 0, m_dibHeight = 0;
    std::unique_ptr<CConfig> m_config;
    // The game's wiring: sound, world, replay or recording, model watcher
    // (CGameSession.h). It goes after the view, whose tick and scene use it.
    std::unique_ptr<CGameSession> m_session = std::make_unique<CGameSession>();
    // The 3D view: renderer, registry, camera and frame timer. It goes first
    // when the application ends, so that no tick outlives what it uses.
    std::unique_ptr<CDispWindow> m_view;
    std::unique_ptr<CButtonClose> m_buttonClose;
    std::unique_ptr<CButtonMinimize> m_buttonMinimize;
    std::unique_ptr<CButtonMaximize> m_buttonMaximize;
    std::int32_t m_colorKey[3] = {0, 0, 0};  // R, G, B made see-through
};
