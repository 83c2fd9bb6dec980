// The link to the display server: its file descriptor, for the message loop
// to wait on, and the loss of the link.
//
// Xlib reports a broken connection (the X server stopped, a remote desktop
// dropped) to an I/O error handler on the thread that made the failing call,
// and by default ends the process there with exit(). Only the main thread
// calls into X here, and the handlers below note the loss and never let Xlib
// exit:
// - Inside the message loop's own calls into SDL (CUnwindOnDisplayLoss
//   marks them: the event pump, the composition) the first handler throws
//   CDisplayLostUnwind, which leaves SDL and Xlib (C code, built with unwind
//   tables) at once, running the destructors of the loop's frames, and the
//   loop ends with DISPLAY_LOST. So no library goes on talking to the dead
//   connection, and no lock of this program is left held.
// - Anywhere else (a window procedure creating, showing or destroying
//   windows, in frames that may be noexcept or hold the program's locks) the
//   loss cannot be carried back to the loop, and SDL may wait there for an
//   event that never comes (a window's MapNotify). The program's function
//   given to SetDisplayLostExit ends the process on the spot. Without one
//   (tests) the handlers return: since libX11 1.7 a returning exit handler
//   leaves the display marked broken and later Xlib calls fail at once.
// Nothing is torn down through the dead connection afterwards.
//
// A broken connection can also show up as a protocol error first: Mesa's
// GLX turns a reply that never came into a GLXBadDrawable of its own, which
// Xlib's default error handler answers with exit(). Protocol errors on a
// connection whose socket has reached its end count as the loss; any other
// goes to the handler that was there before (SDL's, then Xlib's).
#include "platform/window/window.h"
#include "platform/window/window_state.h"

#include <SDL_syswm.h>

#include <atomic>

#include <sys/socket.h>

namespace platform::window {

namespace {

std::atomic<bool> g_displayLost{false};
int g_displayFd = -1;
int g_unwindDepth = 0;  // main thread only
DisplayLostExit g_lostExit = nullptr;

// The loss is noted once; the first note inside a marked call unwinds, one
// outside ends the program when it said how.
void NoteLoss() {
    bool first = !g_displayLost.exchange(true);
    if (!first) return;
    if (g_unwindDepth > 0) throw detail::CDisplayLostUnwind{};
    if (g_lostExit) g_lostExit();
}

#if defined(SDL_VIDEO_DRIVER_X11)
XErrorHandler g_previousErrorHandler = nullptr;

int NoteIoError(Display*) {
    NoteLoss();
    return 0;
}

void NoteIoErrorAndGoOn(Display*, void*) { g_displayLost = true; }

// Whether the server closed the connection: the socket reads its end (a
// peek, so nothing is taken from Xlib).
bool ConnectionEnded(Display* display) {
    char byte = 0;
    return recv(ConnectionNumber(display), &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
}

int NoteProtocolError(Display* display, XErrorEvent* error) {
    if (g_displayLost || ConnectionEnded(display)) {
        NoteLoss();
        return 0;
    }
    return g_previousErrorHandler ? g_previousErrorHandler(display, error) : 0;
}
#endif

}  // namespace

bool DisplayLost() { return g_displayLost.load(); }

void SetDisplayLostExit(DisplayLostExit end) { g_lostExit = end; }

namespace detail {

CUnwindOnDisplayLoss::CUnwindOnDisplayLoss() { ++g_unwindDepth; }
CUnwindOnDisplayLoss::~CUnwindOnDisplayLoss() { --g_unwindDepth; }

void WatchDisplay(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info)) return;
#if defined(SDL_VIDEO_DRIVER_X11)
    if (info.subsystem != SDL_SYSWM_X11 || !info.info.x11.display) return;
    Display* display = info.info.x11.display;
    XSetIOErrorHandler(&NoteIoError);
    XSetIOErrorExitHandler(display, &NoteIoErrorAndGoOn, nullptr);
    XErrorHandler previous = XSetErrorHandler(&NoteProtocolError);
    if (previous != &NoteProtocolError) g_previousErrorHandler = previous;
    g_displayFd = ConnectionNumber(display);
#endif
}

void ForgetDisplay() {
    g_displayFd = -1;
    g_displayLost = false;
}

int DisplayFd() { return g_displayFd; }

}  // namespace detail

}  // namespace platform::window
