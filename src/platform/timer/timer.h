// platform::timer: the periodic frame clock, the counterpart of a periodic
// multimedia timer.
//
// Start runs the callback on a thread of its own every period (first call one
// period after Start), scheduled with sleep_until against a steady clock so
// that the period does not drift. Calls never overlap: a callback that takes
// longer than the period delays the next one, and missed periods are not made
// up in a burst. Stop (or the destructor) wakes the thread, waits for a
// running callback to end and joins; it must not be called from the callback.
// Start and Stop belong to one controlling thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace platform::timer {

// Seconds since this process started (from the system's record of its start,
// so the time before main counts too), to about 10 ms; the time since the
// first call where the system keeps no such record.
double SecondsSinceProcessStart();
// CPU time this thread has used, in ms.
double ThreadCpuMs();

class CPeriodicTimer {
public:
    CPeriodicTimer() = default;
    ~CPeriodicTimer() { Stop(); }
    CPeriodicTimer(const CPeriodicTimer&) = delete;
    CPeriodicTimer& operator=(const CPeriodicTimer&) = delete;

    // False (and nothing changes) when already running or the period is not positive.
    bool Start(std::chrono::milliseconds period, std::function<void()> callback);
    void Stop();
    bool IsRunning() const { return m_thread.joinable(); }

private:
    void Run(std::chrono::milliseconds period);

    std::function<void()> m_callback;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    std::thread m_thread;
};

}  // namespace platform::timer
