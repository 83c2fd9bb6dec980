// The top-level window on SDL: the session, creating the borderless SDL
// window (shaped where a colour key asks for it), placing it, and its show
// states (shown, hidden, minimised, maximised, restored) with the Size
// messages they send. The window tree it belongs to is window.cpp.
#include "platform/base/encoding.h"
#include "platform/window/gamepad.h"
#include "platform/window/window.h"
#include "platform/window/window_state.h"

#include <cassert>
#include <cstdlib>
#include <string_view>

namespace platform::window {

namespace detail {

namespace {

constexpr std::size_t MAX_REQUESTS_REMEMBERED = 16;

}  // namespace

void Remember(std::deque<CPoint>& requests, CPoint value) {
    requests.push_back(value);
    if (requests.size() > MAX_REQUESTS_REMEMBERED) requests.pop_front();
}

void PlaceTopLevel(CWindowRecord& record, const gdi::CRect& rect) {
    CTopLevel& top = *record.m_top;
    if (rect.m_x != record.m_rect.m_x || rect.m_y != record.m_rect.m_y) {
        Remember(top.m_requestedPositions, CPoint{rect.m_x, rect.m_y});
        SDL_SetWindowPosition(top.m_sdlWindow.get(), rect.m_x, rect.m_y);
    }
    bool resized = rect.m_width != record.m_rect.m_width || rect.m_height != record.m_rect.m_height;
    if (resized) {
        Remember(top.m_requestedSizes, CPoint{rect.m_width, rect.m_height});
        SDL_SetWindowSize(top.m_sdlWindow.get(), rect.m_width, rect.m_height);
    }
    record.m_rect = rect;
    if (resized) MatchSurfaceToRect(record);
    top.m_shapeMayHaveChanged = true;
}

void ShowTopLevel(CWindowRecord& record, ShowCommand command) {
    CTopLevel& top = *record.m_top;
    SDL_Window* sdlWindow = top.m_sdlWindow.get();
    switch (command) {
    case ShowCommand::Hide:
        record.m_visible = false;
        SDL_HideWindow(sdlWindow);
        return;
    case ShowCommand::Show:
        record.m_visible = true;
        SDL_ShowWindow(sdlWindow);
        if (GetFocus() == NO_WINDOW) SetFocus(record.m_handle);
        return;
    case ShowCommand::Minimize:
        if (top.m_showState == SizeType::Minimized) return;
        top.m_stateBeforeMinimize = top.m_showState;
        top.m_showState = SizeType::Minimized;
        SDL_MinimizeWindow(sdlWindow);
        SendSize(record, SizeType::Minimized);
        return;
    case ShowCommand::Maximize: {
        record.m_visible = true;
        SDL_ShowWindow(sdlWindow);
        if (SDL_GetWindowFlags(sdlWindow) & SDL_WINDOW_MINIMIZED) SDL_RestoreWindow(sdlWindow);
        if (top.m_showState == SizeType::Maximized) return;
        if (top.m_showState == SizeType::Restored) top.m_normalRect = record.m_rect;
        top.m_showState = SizeType::Maximized;
        PlaceTopLevel(record, GetScreenInfo().m_workArea);
        SendSize(record, SizeType::Maximized);
        return;
    }
    case ShowCommand::Restore:
        record.m_visible = true;
        SDL_ShowWindow(sdlWindow);
        if (SDL_GetWindowFlags(sdlWindow) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_MAXIMIZED)) SDL_RestoreWindow(sdlWindow);
        if (top.m_showState == SizeType::Minimized) {
            // Restoring a minimised window brings back the state it had before.
            top.m_showState = top.m_stateBeforeMinimize;
            SendSize(record, top.m_showState);
        } else if (top.m_showState == SizeType::Maximized) {
            top.m_showState = SizeType::Restored;
            PlaceTopLevel(record, top.m_normalRect);
            SendSize(record, SizeType::Restored);
        }
        return;
    }
}

}  // namespace detail

using namespace detail;

namespace {

// SDL falls back to a driver that shows nothing ("offscreen", "dummy") when
// no display can be reached, and a program would then run where nobody sees
// it. Such a driver counts only when it was asked for by name (tests,
// SDL_VIDEODRIVER=dummy).
bool IsUnrequestedInvisibleDriver(const char* driver) {
    std::string_view name = driver ? driver : "";
    if (name != "offscreen" && name != "dummy") return false;
    const char* requested = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    return !requested || std::string_view(requested).find(name) == std::string_view::npos;
}

// Wayland needs XDG_RUNTIME_DIR unless WAYLAND_DISPLAY is a full path;
// without it, probing Wayland cannot succeed and only prints an error on
// standard error. Then SDL is asked for the other real displays only,
// unless SDL_VIDEODRIVER already says which driver to take.
void SkipHopelessWaylandProbe() {
    if (SDL_GetHint(SDL_HINT_VIDEODRIVER)) return;
    const char* runtimeDir = std::getenv("XDG_RUNTIME_DIR");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((runtimeDir && *runtimeDir) || (wayland && wayland[0] == '/')) return;
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11,KMSDRM");
}

}  // namespace

CSession::CSession() {
    assert(State().m_windows.empty() && "one window session at a time");
    SkipHopelessWaylandProbe();
    m_open = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    if (!m_open) return;
    if (IsUnrequestedInvisibleDriver(SDL_GetCurrentVideoDriver())) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        m_open = false;
        return;
    }
    // Controllers are optional: without them the keyboard still plays.
    SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    State() = CState();
    const char* driver = SDL_GetCurrentVideoDriver();
    State().m_hasGlobalPointer = driver && (std::string_view(driver) == "x11" || std::string_view(driver) == "windows");
}

CSession::~CSession() {
    if (!m_open) return;
    while (!State().m_windows.empty()) DestroyRecord(State().m_windows.begin()->first);
    Mailbox().Clear();
    State() = CState();
    CloseGamepads();
    ForgetDisplay();
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

Handle CreateTopLevel(const CTopLevelDesc& desc) {
    const gdi::CRect& rect = desc.m_rect;
    if (rect.m_width <= 0 || rect.m_height <= 0) return NO_WINDOW;
    std::string title = encoding::Utf16ToUtf8(desc.m_title);
    Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS;
    auto top = std::make_unique<CTopLevel>();
    top->m_sdlWindow.reset(SDL_CreateWindow(title.c_str(), rect.m_x, rect.m_y, rect.m_width, rect.m_height, flags));
    if (!top->m_sdlWindow) return NO_WINDOW;
    WatchDisplay(top->m_sdlWindow.get());
    top->m_renderer.reset(SDL_CreateRenderer(top->m_sdlWindow.get(), -1, 0));
    if (!top->m_renderer) top->m_renderer.reset(SDL_CreateRenderer(top->m_sdlWindow.get(), -1, SDL_RENDERER_SOFTWARE));
    // After the renderer, which may have remade the system's window. Shapes
    // exist only where the system supports them; elsewhere the colour key is
    // skipped and the window is plainly rectangular.
    KeepContentsOnResize(top->m_sdlWindow.get());
    if (desc.m_colorKey && CanShapeWindow(top->m_sdlWindow.get())) top->m_colorKey = desc.m_colorKey;
    SDL_SetWindowPosition(top->m_sdlWindow.get(), rect.m_x, rect.m_y);
    top->m_normalRect = rect;
    auto record = std::make_unique<CWindowRecord>();
    record->m_rect = rect;
    record->m_proc = desc.m_proc;
    record->m_top = std::move(top);
    MatchSurfaceToRect(*record);
    return AddRecord(std::move(record));
}

bool HasColorKey(Handle window) {
    CWindowRecord* record = Find(window);
    return record && record->m_top && record->m_top->m_colorKey.has_value();
}

SizeType GetShowState(Handle window) {
    CWindowRecord* record = Find(window);
    return record && record->m_top ? record->m_top->m_showState : SizeType::Restored;
}

}  // namespace platform::window
