/*
 * Runs a callback on its own thread at a fixed period, and reads the process's age and the calling
 * thread's CPU time. Start hands the callback to Run on a new thread; Stop raises m_stopping under
 * the mutex, wakes Run and joins.
 */
#include "platform/timer.h"

#include <cassert>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <unistd.h>

namespace platform::timer {

bool CPeriodicTimer::Start(std::chrono::milliseconds period, std::function<void()> callback) {
    if (IsRunning() || period.count() <= 0 || !callback) return false;
    m_callback = std::move(callback);
    m_stopping = false;
    // m_stopping is reset before the thread exists, so Run starts with it false; the thread uses
    // this, so it must be joined before the object goes.
    m_thread = std::thread([this, period] { Run(period); });
    return true;
}

void CPeriodicTimer::Stop() {
    if (!IsRunning()) return;
    assert(std::this_thread::get_id() != m_thread.get_id() && "a timer cannot stop itself from its callback");
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Set under the lock so that Run cannot check the flag and then sleep through the notify.
        m_stopping = true;
    }
    m_wake.notify_all();
    m_thread.join();
    m_callback = nullptr;
}

void CPeriodicTimer::Run(std::chrono::milliseconds period) {
    using Clock = std::chrono::steady_clock;
    Clock::time_point due = Clock::now() + period;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            if (m_wake.wait_until(lock, due, [this] { return m_stopping; })) return;
        }
        // Called without the lock, so Stop can set the flag mid-call; its join then waits for the
        // call to end.
        m_callback();
        due += period;
        // A late callback delays the clock instead of queueing catch-up calls.
        Clock::time_point now = Clock::now();
        if (due < now) due = now;
    }
}

double SecondsSinceProcessStart() {
    static const auto firstCall = std::chrono::steady_clock::now();
    auto sinceFirstCall = [] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - firstCall).count(); };
    // Field 22 of /proc/self/stat: the start, in clock ticks after boot. The
    // command name (field 2) may hold spaces, so fields are counted after ')'.
    std::FILE* file = std::fopen("/proc/self/stat", "r");
    if (!file) return sinceFirstCall();
    char text[1024];
    std::size_t got = std::fread(text, 1, sizeof text - 1, file);
    std::fclose(file);
    text[got] = 0;
    const char* at = std::strrchr(text, ')');
    unsigned long long startTicks = 0;
    // Twenty steps from ')', one per space, stop on the space before field 22; a text with too few
    // spaces leaves at null and falls back.
    for (int field = 2; at && field < 22; ++field) at = std::strchr(at + 1, ' ');
    timespec boot{};
    long ticksPerSecond = sysconf(_SC_CLK_TCK);
    if (!at || std::sscanf(at + 1, "%llu", &startTicks) != 1 || ticksPerSecond <= 0 ||
        clock_gettime(CLOCK_BOOTTIME, &boot) != 0)
        return sinceFirstCall();
    double now = static_cast<double>(boot.tv_sec) + static_cast<double>(boot.tv_nsec) / 1e9;
    return now - static_cast<double>(startTicks) / static_cast<double>(ticksPerSecond);
}

double ThreadCpuMs() {
    timespec cpu{};
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu) != 0) return 0.0;
    // Example: 2 s and 500000000 ns give 2500 ms; a failed read gives 0.
    return static_cast<double>(cpu.tv_sec) * 1e3 + static_cast<double>(cpu.tv_nsec) / 1e6;
}

}  // namespace platform::timer
