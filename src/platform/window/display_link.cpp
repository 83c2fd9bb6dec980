// The link to the display server: its file descriptor, for the message loop
// to wait on, and the loss of the link.
//
// Xlib reports a broken connection (the X server stopped, a remote desktop
// dropped) to an I/O error handler on the thread that made the failing call,
// and by default ends the process there with exit(). Only the main thread
// calls into X here, and the handlers below only note the loss and return:
// since libX11 1.7 a returning exit handler leaves the display marked broken
// and every later Xlib call returns at once with a failure. The message loop
// sees the mark after the call and ends with DISPLAY_LOST; nothing is torn
// down through the dead connection.
#include "platform/window/window.h"
#include "platform/window/window_state.h"

#include <SDL_syswm.h>

#include <atomic>

namespace platform::window {

namespace {

std::atomic<bool> g_displayLost{false};
int g_displayFd = -1;

#if defined(SDL_VIDEO_DRIVER_X11)
int NoteIoError(Display*) {
    g_displayLost = true;
    return 0;
}

void NoteIoErrorAndGoOn(Display*, void*) { g_displayLost = true; }
#endif

}  // namespace

bool DisplayLost() { return g_displayLost.load(); }

namespace detail {

void WatchDisplay(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info)) return;
#if defined(SDL_VIDEO_DRIVER_X11)
    if (info.subsystem != SDL_SYSWM_X11 || !info.info.x11.display) return;
    Display* display = info.info.x11.display;
    XSetIOErrorHandler(&NoteIoError);
    XSetIOErrorExitHandler(display, &NoteIoErrorAndGoOn, nullptr);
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
