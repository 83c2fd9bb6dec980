// platform::window's message loop: SDL events become messages to window
// procedures, invalid windows are painted, changed windows composed.
#include "platform/base/quit_signals.h"
#include "platform/window/gamepad.h"
#include "platform/window/keys.h"
#include "platform/window/window.h"
#include "platform/window/window_state.h"

#include <algorithm>

namespace platform::window {

namespace detail {

namespace {

// The deepest shown window under a point given in record's client coordinates;
// later children lie above earlier ones.
Handle HitTest(const CWindowRecord& record, CPoint point) {
    for (auto child = record.m_children.rbegin(); child != record.m_children.rend(); ++child) {
        const CWindowRecord* childRecord = Find(*child);
        if (!childRecord || !childRecord->m_visible || !childRecord->m_rect.Contains(point.m_x, point.m_y)) continue;
        return HitTest(*childRecord, CPoint{point.m_x - childRecord->m_rect.m_x, point.m_y - childRecord->m_rect.m_y});
    }
    return record.m_handle;
}

std::uint32_t ModifierFlags() {
    SDL_Keymod modifiers = SDL_GetModState();
    return ((modifiers & KMOD_SHIFT) ? FLAG_SHIFT : 0u) | ((modifiers & KMOD_CTRL) ? FLAG_CONTROL : 0u);
}

// Where a mouse event happened on the screen. A dragged window moves under
// the pointer, and motion events queued before a move still count from where
// the window was; counted again from the new place, a drag would run ahead of
// the pointer. So real motion takes the pointer's screen position where the
// system tells it. Presses and releases come while the window stands still,
// and injected events are taken as given.
CPoint ScreenPointOf(const CWindowRecord& top, MessageKind kind, CPoint point, std::uint32_t device) {
    if (kind == MessageKind::MouseMove && device != INJECTED_MOUSE_ID && State().m_hasGlobalPointer) {
        CPoint screen{0, 0};
        SDL_GetGlobalMouseState(&screen.m_x, &screen.m_y);
        return screen;
    }
    return ClientToScreen(top.m_handle, point);
}

// A mouse message goes to the capturing window, else to the window under the
// pointer, in that window's client coordinates.
void SendMouse(CWindowRecord& top, MessageKind kind, CPoint point, std::uint32_t device) {
    CPoint screen = ScreenPointOf(top, kind, point, device);
    CPoint topOrigin = ClientToScreen(top.m_handle, CPoint{0, 0});
    CPoint client{screen.m_x - topOrigin.m_x, screen.m_y - topOrigin.m_y};
    Handle target = State().m_capture != NO_WINDOW ? State().m_capture : HitTest(top, client);
    CPoint origin = ClientToScreen(target, CPoint{0, 0});
    CMessage message;
    message.m_kind = kind;
    message.m_x = screen.m_x - origin.m_x;
    message.m_y = screen.m_y - origin.m_y;
    message.m_flags = State().m_buttons | ModifierFlags();
    SendMessage(target, message);
}

void HandleMouseButton(const SDL_MouseButtonEvent& event) {
    CWindowRecord* top = FindBySdlId(event.windowID);
    std::uint32_t flag = event.button == SDL_BUTTON_LEFT    ? FLAG_LBUTTON
                         : event.button == SDL_BUTTON_RIGHT ? FLAG_RBUTTON
                         : event.button == SDL_BUTTON_MIDDLE ? FLAG_MBUTTON
                                                             : 0u;
    if (!top || flag == 0) return;
    bool pressed = event.state == SDL_PRESSED;
    State().m_buttons = pressed ? (State().m_buttons | flag) : (State().m_buttons & ~flag);
    if (flag == FLAG_MBUTTON) return;
    MessageKind kind = flag == FLAG_LBUTTON ? (pressed ? MessageKind::LButtonDown : MessageKind::LButtonUp)
                                            : (pressed ? MessageKind::RButtonDown : MessageKind::RButtonUp);
    SendMouse(*top, kind, CPoint{event.x, event.y}, event.which);
}

void HandleMouseMotion(const SDL_MouseMotionEvent& event) {
    if (CWindowRecord* top = FindBySdlId(event.windowID))
        SendMouse(*top, MessageKind::MouseMove, CPoint{event.x, event.y}, event.which);
}

// Keys and the wheel go to the window with the keyboard focus.
Handle KeyboardTarget(const CWindowRecord& top) {
    Handle focus = State().m_focus;
    return focus != NO_WINDOW && TopLevelOf(focus) == &top ? focus : top.m_handle;
}

void HandleWheel(const SDL_MouseWheelEvent& event) {
    CWindowRecord* top = FindBySdlId(event.windowID);
    if (!top || event.y == 0) return;
    CMessage message;
    message.m_kind = MessageKind::MouseWheel;
    message.m_wheelDelta = (event.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.y : event.y) * 120;
    message.m_flags = State().m_buttons | ModifierFlags();
    SendMessage(KeyboardTarget(*top), message);
}

void SendClose(Handle window) {
    CMessage message;
    message.m_kind = MessageKind::Close;
    SendMessage(window, message);
}

void HandleKey(const SDL_KeyboardEvent& event) {
    CWindowRecord* top = FindBySdlId(event.windowID);
    if (!top) return;
    bool pressed = event.type == SDL_KEYDOWN;
    // The desktop's close shortcut asks the top-level window to close.
    if (pressed && event.keysym.sym == SDLK_F4 && (event.keysym.mod & KMOD_ALT)) {
        SendClose(top->m_handle);
        return;
    }
    std::uint32_t virtualKey = VirtualKeyFromSdl(event.keysym.sym);
    if (virtualKey == 0 && pressed) return;
    if (virtualKey == 0) virtualKey = KEY_OTHER;
    CMessage message;
    message.m_kind = pressed ? MessageKind::KeyDown : MessageKind::KeyUp;
    message.m_key = virtualKey;
    SendMessage(KeyboardTarget(*top), message);
}

}  // namespace

// A device without a window of its own (a game controller) types into the
// top-level window that has the system's keyboard focus, and there into the
// window with the keyboard focus, as the keyboard does. While another
// program has the focus it types nowhere (the focus loss let go of its keys).
void SendDeviceKey(std::uint32_t virtualKey, bool pressed) {
    CWindowRecord* top = Find(State().m_systemFocus);
    if (!top || !top->m_top) return;
    CMessage message;
    message.m_kind = pressed ? MessageKind::KeyDown : MessageKind::KeyUp;
    message.m_key = virtualKey;
    SendMessage(KeyboardTarget(*top), message);
}

namespace {

// Whether a reported value is the echo of one this layer asked for; the echo
// and every older request are then settled.
bool IsEcho(std::deque<CPoint>& requests, CPoint reported) {
    auto found = std::find(requests.begin(), requests.end(), reported);
    if (found == requests.end()) return false;
    requests.erase(requests.begin(), found + 1);
    return true;
}

void HandleMoved(CWindowRecord& top, CPoint position) {
    if (IsEcho(top.m_top->m_requestedPositions, position)) return;
    top.m_rect.m_x = position.m_x;
    top.m_rect.m_y = position.m_y;
}

void HandleResized(CWindowRecord& top, CPoint size) {
    if (IsEcho(top.m_top->m_requestedSizes, size)) return;
    if (size.m_x == top.m_rect.m_width && size.m_y == top.m_rect.m_height) return;
    top.m_rect.m_width = size.m_x;
    top.m_rect.m_height = size.m_y;
    MatchSurfaceToRect(top);
    SendSize(top, top.m_top->m_showState);
}

void HandleShowStateChange(CWindowRecord& top, Uint8 change) {
    CTopLevel& state = *top.m_top;
    if (change == SDL_WINDOWEVENT_MINIMIZED && state.m_showState != SizeType::Minimized) {
        state.m_stateBeforeMinimize = state.m_showState;
        state.m_showState = SizeType::Minimized;
        SendSize(top, SizeType::Minimized);
    } else if (change == SDL_WINDOWEVENT_RESTORED && state.m_showState == SizeType::Minimized) {
        state.m_showState = state.m_stateBeforeMinimize;
        SendSize(top, state.m_showState);
    } else if (change == SDL_WINDOWEVENT_MAXIMIZED && state.m_showState != SizeType::Maximized) {
        ShowWindow(top.m_handle, ShowCommand::Maximize);
    }
}

void HandleWindowEvent(const SDL_WindowEvent& event) {
    CWindowRecord* top = FindBySdlId(event.windowID);
    if (!top) return;
    top->m_top->m_needsComposition = true;
    switch (event.event) {
    case SDL_WINDOWEVENT_CLOSE: SendClose(top->m_handle); break;
    case SDL_WINDOWEVENT_MOVED: HandleMoved(*top, CPoint{event.data1, event.data2}); break;
    case SDL_WINDOWEVENT_SIZE_CHANGED: HandleResized(*top, CPoint{event.data1, event.data2}); break;
    case SDL_WINDOWEVENT_MINIMIZED:
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED: HandleShowStateChange(*top, event.event); break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        State().m_systemFocus = top->m_handle;
        if (TopLevelOf(State().m_focus) != top) State().m_focus = top->m_handle;
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        // A pad held while the player switched away would walk on for ever.
        if (State().m_systemFocus == top->m_handle) {
            ReleaseGamepadKeys();
            State().m_systemFocus = NO_WINDOW;
        }
        break;
    default: break;
    }
}

// The system wants the program to end (last window closed, a signal): every
// top-level window is asked to close, as if its user had asked.
void HandleQuitRequest() {
    std::vector<Handle> tops;
    for (auto& [handle, record] : State().m_windows)
        if (record->m_top) tops.push_back(handle);
    if (tops.empty()) PostQuit(0);
    for (Handle handle : tops) SendClose(handle);
}

void PaintTree(Handle window) {
    UpdateWindow(window);
    if (CWindowRecord* record = Find(window))
        for (Handle child : std::vector<Handle>(record->m_children)) PaintTree(child);
}

// Messages posted by other threads, in the order they were posted; those for
// windows that are gone by now are dropped.
void DispatchPostedMessages() {
    for (const auto& [handle, message] : Mailbox().TakeMessages()) {
        if (State().m_quitPosted) return;
        SendMessage(handle, message);
    }
}

void TakePresentedImages() { Mailbox().DeliverImages(); }

void PaintAndCompose() {
    std::vector<Handle> tops;
    for (auto& [handle, record] : State().m_windows)
        if (record->m_top) tops.push_back(handle);
    for (Handle top : tops) PaintTree(top);
    TakePresentedImages();
    for (Handle handle : tops) {
        CWindowRecord* top = Find(handle);
        if (!top || !top->m_visible || !top->m_top->m_needsComposition) continue;
        CUnwindOnDisplayLoss unwind;  // SDL alone runs in here
        UpdateShape(*top);
        Compose(*top);
    }
}

}  // namespace

void HandleEvent(const SDL_Event& event) {
    switch (event.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: HandleMouseButton(event.button); break;
    case SDL_MOUSEMOTION: HandleMouseMotion(event.motion); break;
    case SDL_MOUSEWHEEL: HandleWheel(event.wheel); break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: HandleKey(event.key); break;
    case SDL_WINDOWEVENT: HandleWindowEvent(event.window); break;
    case SDL_QUIT: HandleQuitRequest(); break;
    default: HandleGamepadEvent(event); break;
    }
}

}  // namespace detail

using namespace detail;

namespace {

// Whether the loop stops here: a quit was posted or the display is gone
// (then no further call may reach the window system).
bool Stopping() { return State().m_quitPosted || DisplayLost(); }

// The next event, if any; the window procedures run outside the call.
bool PollEvent(SDL_Event* event) {
    CUnwindOnDisplayLoss unwind;
    return SDL_PollEvent(event) != 0;
}

void PumpOnce() {
    // Taken first: whatever is posted from here on wakes the next wait.
    TakeWakeups();
    if (!Stopping() && quit_signals::TakeQuitSignal()) HandleQuitRequest();
    SDL_Event event;
    while (!Stopping() && PollEvent(&event)) HandleEvent(event);
    if (!Stopping()) SendGamepadRepeats();
    if (!Stopping()) DispatchPostedMessages();
    if (!Stopping()) PaintAndCompose();
}

}  // namespace

std::optional<std::int32_t> PumpMessages() {
    try {
        PumpOnce();
    } catch (const CDisplayLostUnwind&) {
        // DisplayLost() holds; nothing more goes to the window system.
    }
    if (DisplayLost()) return DISPLAY_LOST;
    if (!State().m_quitPosted) return std::nullopt;
    State().m_quitPosted = false;
    return State().m_exitCode;
}

std::int32_t RunMessageLoop() {
    for (;;) {
        if (std::optional<std::int32_t> exitCode = PumpMessages()) return *exitCode;
        // A held pad button repeats without any event; the wait ends in time for it.
        try {
            WaitForEvents(GamepadRepeatWait());
        } catch (const CDisplayLostUnwind&) {
        }
    }
}

}  // namespace platform::window
