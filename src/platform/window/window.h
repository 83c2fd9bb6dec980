// platform::window: windows, window procedures and the message loop, on SDL2.
//
// The model is the classic desktop one, kept small:
// - A top-level window is one borderless SDL window. Child windows (the view
//   and the title-bar buttons) are rectangles inside it that this layer
//   manages itself: z-order (creation order, later above), hit testing, mouse
//   capture, keyboard focus, and invalidate/update turned into Paint messages.
// - Every window has a procedure and one user-data pointer. Messages are
//   dispatched synchronously on the main thread; mouse messages carry client
//   coordinates of the receiving window, key messages virtual-key codes.
// - Every window paints into its own CPU bitmap (BeginPaint/EndPaint), or
//   shows an image handed to it with PresentImage, scaled into its rectangle.
//   The layer composes them with SDL_Renderer when something changed.
// - Minimise, maximise and restore are show states of the layer: ShowWindow
//   sends the Size message with the new size type at once (the window
//   procedure lays the window out there), whatever the window manager does.
//   SetWindowPos itself sends no message.
// - A top-level window may carry a colour key: pixels of exactly that colour
//   become see-through and let clicks pass, where the window system supports
//   shaped windows (X11); elsewhere the key is skipped.
//
// Everything here belongs to the main thread, except PresentImage and
// PostMessage, which any thread may call (they never touch the window
// system: the main thread alone talks to the display).
//
// The loss of the display (the X server stopped, a remote session dropped)
// does not end the process: the loop returns DISPLAY_LOST and DisplayLost()
// says so; the program then ends without touching the windows again.
// With quit signals caught (platform/base/quit_signals.h), a signal asks
// every top-level window to close, as the system's close request does. A CSession must be open while windows exist.
#pragma once

#include "platform/gdi/bitmap.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace platform::window {

using Handle = std::uint32_t;
constexpr Handle NO_WINDOW = 0;

enum class MessageKind {
    Paint,      // the window is invalid; paint it with BeginPaint/EndPaint
    Size,       // show state or size changed: m_sizeType, m_width, m_height
    Close,      // the user or the system asks the program to close (top-level only)
    LButtonDown, LButtonUp, RButtonDown, RButtonUp,
    MouseMove,  // m_x, m_y client coordinates; m_flags button and modifier state
    MouseWheel, // m_wheelDelta, 120 per notch, positive away from the user
    KeyDown,    // m_key virtual-key code; repeated while the key is held
    KeyUp,
    Command,    // application-defined: m_command, m_param
};

enum class SizeType : std::int32_t { Restored = 0, Minimized = 1, Maximized = 2 };

// m_flags of mouse messages: the buttons held and the modifier keys down.
constexpr std::uint32_t FLAG_LBUTTON = 0x01, FLAG_RBUTTON = 0x02, FLAG_SHIFT = 0x04, FLAG_CONTROL = 0x08,
                        FLAG_MBUTTON = 0x10;

// Virtual-key codes of the keys the game uses; letters and digits are their
// upper-case ASCII codes, other keys their usual desktop codes (keys.h).
constexpr std::uint32_t KEY_SPACE = 0x20, KEY_LEFT = 0x25, KEY_UP = 0x26, KEY_RIGHT = 0x27, KEY_DOWN = 0x28,
                        KEY_F4 = 0x73;
// The release of a key that has no code of its own (a media key, a key of
// another layout): its press is not reported, its release is, since a
// release still ends what a held key was doing.
constexpr std::uint32_t KEY_OTHER = 0xFF;

struct CMessage {
    MessageKind m_kind = MessageKind::Paint;
    std::int32_t m_x = 0, m_y = 0;
    std::uint32_t m_flags = 0;
    std::uint32_t m_key = 0;
    SizeType m_sizeType = SizeType::Restored;
    std::int32_t m_width = 0, m_height = 0;
    std::int32_t m_wheelDelta = 0;
    std::uint64_t m_command = 0;
    std::int64_t m_param = 0;
};

using WindowProc = void (*)(Handle window, const CMessage& message);

struct CPoint {
    std::int32_t m_x, m_y;
    bool operator==(const CPoint&) const = default;
};

// Opens the window system for the life of the object and closes every window
// left when it ends. One session at a time. Not open without a display
// (unless SDL_VIDEODRIVER names a driver without one, as tests do).
class CSession {
public:
    CSession();
    ~CSession();
    CSession(const CSession&) = delete;
    CSession& operator=(const CSession&) = delete;
    bool IsOpen() const { return m_open; }

private:
    bool m_open = false;
};

// The primary display: size, usable area (without panels and task bars) and
// DPI (96 where the system does not say or says something implausible).
struct CScreenInfo {
    std::int32_t m_width = 0, m_height = 0;
    gdi::CRect m_workArea{};
    float m_dpiX = 96.0f, m_dpiY = 96.0f;
};
CScreenInfo GetScreenInfo();

struct CTopLevelDesc {
    std::u16string_view m_title;
    gdi::CRect m_rect{};                      // screen coordinates
    WindowProc m_proc = nullptr;
    std::optional<std::uint32_t> m_colorKey;  // 0xRRGGBB that becomes see-through
};

// Created hidden; ShowWindow shows it. NO_WINDOW when the system refuses.
Handle CreateTopLevel(const CTopLevelDesc& desc);
// A hidden child at rect (parent's client coordinates), above its earlier siblings.
Handle CreateChild(Handle parent, const gdi::CRect& rect, WindowProc proc);
// Destroys the window and its children; no messages are sent.
void DestroyWindow(Handle window);
bool IsWindow(Handle window);
// Whether the colour key of a top-level window is in force.
bool HasColorKey(Handle window);

void SetUserData(Handle window, void* data);
void* GetUserData(Handle window);

// The one window procedure from handle to object: for a window whose user
// data is a T, hands every message to (object->*Handler). Messages that
// arrive before SetUserData (or after it is cleared) are dropped.
//   CreateChild(parent, rect, &ForwardToObject<CView, &CView::OnMessage>);
template <class T, void (T::*Handler)(const CMessage&)> void ForwardToObject(Handle window, const CMessage& message) {
    if (T* object = static_cast<T*>(GetUserData(window))) (object->*Handler)(message);
}

// Children are only shown or hidden. For a top-level window, Maximize first
// places it over the work area and Restore puts a maximised window back
// where it was; restoring a minimised window returns it to its state before.
enum class ShowCommand { Hide, Show, Minimize, Maximize, Restore };
void ShowWindow(Handle window, ShowCommand command);
bool IsVisible(Handle window);
SizeType GetShowState(Handle window);

constexpr std::uint32_t POS_NO_SIZE = 0x1, POS_NO_MOVE = 0x2, POS_SHOW = 0x40;
// Moves and/or resizes; top-level windows in screen coordinates, children in
// their parent's client coordinates. Z-order never changes.
void SetWindowPos(Handle window, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                  std::uint32_t flags);
// Top-level: screen coordinates; child: parent's client coordinates.
gdi::CRect GetWindowRect(Handle window);
CPoint ClientToScreen(Handle window, CPoint point);

// Marks the whole window for repainting; Update paints it at once if marked.
// The message loop paints marked windows when it has no input left.
void Invalidate(Handle window);
void UpdateWindow(Handle window);
// Within Paint: the window's bitmap, top-down, of its client size. EndPaint
// hands it to the composition.
gdi::CBitmap& BeginPaint(Handle window);
void EndPaint(Handle window);

// The window shows image, scaled into its rectangle, from the next
// composition on (the 3D view's presented frame). Any thread. Gives back a
// bitmap that no window shows any more (empty at first): a producer that
// fills it for its next frame allocates nothing once the stream runs.
gdi::CBitmap PresentImage(Handle window, gdi::CBitmap image);

void SetCapture(Handle window);
void ReleaseCapture();
Handle GetCapture();
void SetFocus(Handle window);
Handle GetFocus();

// Calls the window's procedure now.
void SendMessage(Handle window, const CMessage& message);
// Queues the message for the window; the main thread's loop delivers it.
// Any thread (a sound worker reports the end of a pass this way).
void PostMessage(Handle window, const CMessage& message);
// Ends the message loop with exitCode once the current message is handled.
void PostQuit(std::int32_t exitCode);

// Dispatches until PostQuit; returns its exit code, or DISPLAY_LOST.
std::int32_t RunMessageLoop();
// Handles every pending event, paints invalid windows and composes. Returns
// the exit code once PostQuit has been called, DISPLAY_LOST once the
// display is gone, nothing before.
std::optional<std::int32_t> PumpMessages();

// What the loop returns when the connection to the display broke; no
// PostQuit code (the program's exit statuses are small and positive).
constexpr std::int32_t DISPLAY_LOST = -1;
// Whether the connection to the display broke. Any thread.
bool DisplayLost();
// How the program ends when the display is lost outside the loop's own
// calls (inside a window procedure, where the loss cannot be carried back):
// a function that must not return, nor touch the windows (print a line,
// _exit). Without one the calls into the window system fail from then on.
using DisplayLostExit = void (*)();
void SetDisplayLostExit(DisplayLostExit end);

// What a top-level window shows on screen right now (composed), for tests and
// screenshots; empty when it cannot be read.
gdi::CBitmap ReadScreen(Handle window);

}  // namespace platform::window
