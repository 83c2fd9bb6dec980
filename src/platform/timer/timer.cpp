/*
 * Runs a callback on a thread of its own every period until Stop: Start launches Run, which waits
 * on the condition variable until the next due time or until Stop raises m_stopping under the
 * mutex; Stop then joins and drops the callback.
 */
#include "platform/timer/timer.h"

#include <cassert>

namespace platform::timer {

bool CPeriodicTimer::Start(std::chrono::milliseconds period, std::function<void()> callback) {
    if (IsRunning() || period.count() <= 0 || !callback) return false;
    m_callback = std::move(callback);
    m_stopping = false;
    m_thread = std::thread([this, period] { Run(period); });
    return true;
}

void CPeriodicTimer::Stop() {
    if (!IsRunning()) return;
    assert(std::this_thread::get_id() != m_thread.get_id() && "a timer cannot stop itself from its callback");
    {
        std::lock_guard<std::mutex> lock(m_mutex);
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
            // wait_until returns the predicate, so true means Stop asked to end and false means
            // the due time passed.
            if (m_wake.wait_until(lock, due, [this] { return m_stopping; })) return;
        }
        m_callback();
        due += period;
        // A late callback delays the clock instead of queueing catch-up calls.
        Clock::time_point now = Clock::now();
        if (due < now) due = now;
    }
}

}  // namespace platform::timer
