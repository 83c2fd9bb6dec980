/*
 * Routes SIGINT, SIGTERM and SIGHUP into a pending flag and an eventfd, so a loop polling
 * QuitSignalFd wakes. TakeQuitSignal clears the flag and drains the counter. A second signal
 * arriving before the first is taken restores the default action and re-raises the signal.
 */
#include "platform/base/quit_signals.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>

#include <sys/eventfd.h>
#include <unistd.h>

namespace platform::quit_signals {

namespace {

std::atomic<bool> g_pending{false};
std::atomic<int> g_fd{-1};
constexpr int QUIT_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};

void OnQuitSignal(int signalNumber) {
    // errno is saved because write may change it under the interrupted code.
    int savedErrno = errno;
    if (g_pending.exchange(true)) {
        // The first request is still untaken: whatever the program is doing,
        // it does not get round to it; the user insists.
        std::signal(signalNumber, SIG_DFL);
        std::raise(signalNumber);
    }
    std::uint64_t one = 1;
    if (int fd = g_fd.load(); fd >= 0) (void)!write(fd, &one, sizeof one);
    errno = savedErrno;
}

}  // namespace

void CatchQuitSignals() {
    if (g_fd.load() >= 0) return;
    // Non-blocking, so neither the handler's write nor the drain in TakeQuitSignal can block.
    g_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    struct sigaction action{};
    action.sa_handler = &OnQuitSignal;
    sigemptyset(&action.sa_mask);
    // With SA_RESTART, system calls the signal interrupts resume instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    for (int signalNumber : QUIT_SIGNALS) sigaction(signalNumber, &action, nullptr);
}

bool QuitSignalPending() { return g_pending.load(); }

bool TakeQuitSignal() {
    if (!g_pending.load()) return false;
    std::uint64_t count = 0;
    if (int fd = g_fd.load(); fd >= 0) (void)!read(fd, &count, sizeof count);
    // The exchange makes only one of two concurrent takers see true.
    return g_pending.exchange(false);
}

int QuitSignalFd() { return g_fd.load(); }

}  // namespace platform::quit_signals
