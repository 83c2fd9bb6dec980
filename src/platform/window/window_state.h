// Internal to platform::window: the records the layer keeps for its windows
// and the state they share. Main thread only, except CMailbox.
#pragma once

#include "platform/window/window.h"

#include <SDL.h>

#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace platform::window::detail {

struct CSdlWindowDestroy {
    void operator()(SDL_Window* window) const { SDL_DestroyWindow(window); }
};
struct CSdlRendererDestroy {
    void operator()(SDL_Renderer* renderer) const { SDL_DestroyRenderer(renderer); }
};
struct CSdlTextureDestroy {
    void operator()(SDL_Texture* texture) const { SDL_DestroyTexture(texture); }
};
using CSdlWindow = std::unique_ptr<SDL_Window, CSdlWindowDestroy>;
using CSdlRenderer = std::unique_ptr<SDL_Renderer, CSdlRendererDestroy>;
using CSdlTexture = std::unique_ptr<SDL_Texture, CSdlTextureDestroy>;

// A texture of the composition and the size it was made for; for a
// presented image smaller than its window, the image brought to the window's size.
struct CTextureSlot {
    CSdlTexture m_texture;
    std::int32_t m_width = 0, m_height = 0;
    gdi::CBitmap m_upscaled;
};

// What only a top-level window has: its SDL window and what shows it.
struct CTopLevel {
    CSdlWindow m_sdlWindow;
    CSdlRenderer m_renderer;
    std::unordered_map<Handle, CTextureSlot> m_textures;
    SizeType m_showState = SizeType::Restored;
    SizeType m_stateBeforeMinimize = SizeType::Restored;
    gdi::CRect m_normalRect{};      // where Restore puts a maximised window
    bool m_needsComposition = true;
    bool m_shapeMayHaveChanged = true;  // a painted bitmap, a place or a visibility changed
    std::optional<std::uint32_t> m_colorKey;
    std::vector<std::uint8_t> m_shapeMask;  // last mask handed to the system
    std::int32_t m_shapeWidth = 0, m_shapeHeight = 0;
    // Positions and sizes this layer asked for and the system has not yet
    // reported back: a report of one of them is our own echo, not a change
    // made by the user or the window manager.
    std::deque<CPoint> m_requestedPositions;
    std::deque<CPoint> m_requestedSizes;
};

struct CWindowRecord {
    Handle m_handle = NO_WINDOW;
    Handle m_parent = NO_WINDOW;
    std::vector<Handle> m_children;  // bottom to top
    gdi::CRect m_rect{};
    bool m_visible = false;
    WindowProc m_proc = nullptr;
    void* m_userData = nullptr;
    bool m_invalid = true;
    gdi::CBitmap m_surface;          // what Paint draws, client-sized
    gdi::CBitmap m_image;            // a presented image, shown scaled instead
    bool m_contentChanged = true;    // surface or image not yet uploaded
    std::unique_ptr<CTopLevel> m_top;
};

struct CState {
    std::map<Handle, std::unique_ptr<CWindowRecord>> m_windows;
    Handle m_nextHandle = 1;
    Handle m_capture = NO_WINDOW;
    Handle m_focus = NO_WINDOW;
    // The top-level window that has the system's keyboard focus, as the
    // focus events tell; NO_WINDOW while another program has it.
    Handle m_systemFocus = NO_WINDOW;
    std::uint32_t m_buttons = 0;  // FLAG_LBUTTON etc. as the events told
    bool m_quitPosted = false;
    std::int32_t m_exitCode = 0;
    // Whether the system tells where the pointer is on the screen (X11 does).
    bool m_hasGlobalPointer = false;
};

// Marks mouse events that input injection made, as the device they came from.
constexpr std::uint32_t INJECTED_MOUSE_ID = 0x51520001u;

CState& State();
CWindowRecord* Find(Handle window);
CWindowRecord* TopLevelOf(Handle window);
CWindowRecord* FindBySdlId(std::uint32_t sdlWindowId);
// Marks the top-level window of window for a new composition, and its shape
// for a new look (a presented image alone never changes the shape).
void MarkForComposition(Handle window, bool shapeMayHaveChanged = true);
// Resizes the window's paint bitmap to its rectangle; invalidates it.
void MatchSurfaceToRect(CWindowRecord& record);
// Window rectangle in the coordinates of its top-level window's client area.
gdi::CRect RectInTopLevel(const CWindowRecord& record);
// Whether the window and all its parents are shown.
bool IsShowing(const CWindowRecord& record);
// Notes a position or size this layer asked the system for (see CTopLevel).
void Remember(std::deque<CPoint>& requests, CPoint value);
// x11_window.cpp: whether the system can shape the window (X11 with the
// shape extension); sets its shape (mask as ComputeShapeMask makes it);
// keeps its picture in place through a resize until it is composed anew.
bool CanShapeWindow(SDL_Window* window);
bool SetWindowShape(SDL_Window* window, const std::vector<std::uint8_t>& mask, std::int32_t width, std::int32_t height);
void KeepContentsOnResize(SDL_Window* window);
// Sends the Size message with the record's current size.
void SendSize(CWindowRecord& record, SizeType type);
// Gives the record a handle and keeps it in the tree.
Handle AddRecord(std::unique_ptr<CWindowRecord> record);
// Removes the window, its children first, from the tree.
void DestroyRecord(Handle window);
// ShowWindow and SetWindowPos of a top-level window (top_level.cpp).
void ShowTopLevel(CWindowRecord& record, ShowCommand command);
void PlaceTopLevel(CWindowRecord& record, const gdi::CRect& rect);

// What other threads hand to the main thread: presented images (only the
// latest one per window counts) and posted messages (every one, in order).
// Presented images circulate: the one a window stops showing becomes the
// spare that the next PutImage for that window gives back to its producer,
// so a steady stream of frames allocates nothing.
class CMailbox {
public:
    // Queues image for window; returns a bitmap the producer may reuse (the
    // window's spare, or an image it replaced unseen), empty when there is none.
    gdi::CBitmap PutImage(Handle window, gdi::CBitmap image);
    void PutMessage(Handle window, const CMessage& message);
    // Main thread: swaps every queued image into its window's m_image; the
    // image a window showed before becomes its spare.
    void DeliverImages();
    std::vector<std::pair<Handle, CMessage>> TakeMessages();
    void Clear();

private:
    struct CPresented {
        Handle m_window = NO_WINDOW;
        gdi::CBitmap m_image;  // queued, when m_fresh
        gdi::CBitmap m_spare;  // what the window no longer shows
        bool m_fresh = false;
    };
    std::mutex m_mutex;
    std::vector<CPresented> m_presented;  // one entry per window that ever presented
    std::vector<std::pair<Handle, CMessage>> m_messages;
};
CMailbox& Mailbox();

// compositor.cpp: draws the tree of a top-level window and presents it.
void Compose(CWindowRecord& top);
gdi::CBitmap ReadComposed(CWindowRecord& top);
// shape.cpp: the window's shape, 1 for every pixel that shows, 0 where the
// key colour makes it see-through (rows top-down, the window's size).
std::vector<std::uint8_t> ComputeShapeMask(const CWindowRecord& top, std::uint32_t key);
// Hands the mask to the system when it changed.
void UpdateShape(CWindowRecord& top);
// message_loop.cpp: routes one SDL event to window procedures.
void HandleEvent(const SDL_Event& event);
// event_wait.cpp: wakes the message loop (any thread, also a signal
// handler); takes the wake-ups before the posted work is done; sleeps until
// an event, a wake-up, a quit signal or timeoutMs (none: no limit).
void WakeMessageLoop();
void TakeWakeups();
void WaitForEvents(std::optional<std::uint32_t> timeoutMs);
// display_link.cpp: watches the connection of window's display (the X11
// driver); its descriptor, -1 when there is none to wait on.
void WatchDisplay(SDL_Window* window);
// Thrown out of SDL and Xlib when the display is lost during a call that
// a CUnwindOnDisplayLoss marks (display_link.cpp); PumpMessages catches it.
struct CDisplayLostUnwind {};
class CUnwindOnDisplayLoss {
public:
    CUnwindOnDisplayLoss();
    ~CUnwindOnDisplayLoss();
    CUnwindOnDisplayLoss(const CUnwindOnDisplayLoss&) = delete;
    CUnwindOnDisplayLoss& operator=(const CUnwindOnDisplayLoss&) = delete;
};
void ForgetDisplay();  // at the end of a session; a new one starts afresh
int DisplayFd();
// A key of a device that belongs to no window (a game controller), sent
// where the keyboard's keys go.
void SendDeviceKey(std::uint32_t virtualKey, bool pressed);

}  // namespace platform::window::detail
