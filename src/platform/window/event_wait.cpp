// How the main thread's loop sleeps and how other threads wake it.
//
// Other threads never call SDL to wake the loop: with the X11 driver, an
// event pushed while the main thread waits inside SDL makes SDL write to the
// X connection from the pushing thread (its wake-up), and an X call that
// fails there runs Xlib's error handling on that thread. So a wake-up is a
// write to an eventfd (safe from any thread, and from a signal handler), and
// the loop waits itself, with poll(), on that descriptor, the X connection
// and the quit signals' descriptor.
//
// Before it sleeps, the loop lets SDL read what has arrived: Xlib may hold
// events it has already read from the socket, which poll() cannot see.
// Drivers without a descriptor to wait on (the dummy driver of the tests)
// and open game controllers (read by SDL_PumpEvents, not through the X
// connection) cap the sleep instead.
#include "platform/base/quit_signals.h"
#include "platform/window/window_state.h"

#include <algorithm>
#include <cstdint>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace platform::window::detail {

namespace {

// Joystick and controller input is read by polling, as SDL itself does.
constexpr std::uint32_t POLLED_DEVICE_WAIT_MS = 5;
// A loop without a display descriptor still notices everything this often.
constexpr std::uint32_t BLIND_WAIT_MS = 10;

int WakeFd() {
    static const int fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    return fd;
}

}  // namespace

void WakeMessageLoop() {
    std::uint64_t one = 1;
    if (WakeFd() >= 0) (void)!write(WakeFd(), &one, sizeof one);
}

void TakeWakeups() {
    std::uint64_t count = 0;
    if (WakeFd() >= 0) (void)!read(WakeFd(), &count, sizeof count);
}

void WaitForEvents(std::optional<std::uint32_t> timeoutMs) {
    {
        CUnwindOnDisplayLoss unwind;
        SDL_PumpEvents();
    }
    if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) || DisplayLost()) return;
    pollfd fds[3];
    nfds_t count = 0;
    for (int fd : {WakeFd(), DisplayFd(), quit_signals::QuitSignalFd()})
        if (fd >= 0) fds[count++] = pollfd{fd, POLLIN, 0};
    std::optional<std::uint32_t> cap;
    if (DisplayFd() < 0) cap = BLIND_WAIT_MS;
    if (SDL_WasInit(SDL_INIT_JOYSTICK) && SDL_NumJoysticks() > 0) cap = POLLED_DEVICE_WAIT_MS;
    if (cap) timeoutMs = std::min(timeoutMs.value_or(*cap), *cap);
    poll(fds, count, timeoutMs ? static_cast<int>(*timeoutMs) : -1);
}

}  // namespace platform::window::detail
