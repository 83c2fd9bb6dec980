/*
 * Exercises CPeriodicTimer from the test thread. A running timer rejects a second Start, Stop ends
 * the callbacks and allows a restart, a callback slower than the period is never entered twice at
 * once, and destruction waits for a callback that is in flight. CTickCounter, guarded by its
 * mutex, lets the test block until the timer's callbacks have counted enough ticks.
 */
#include "platform/timer/timer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

using namespace std::chrono_literals;

namespace {

// Counts callbacks and lets the test wait for a number of them.
struct CTickCounter {
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_ticks = 0;

    void Tick() {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_ticks;
        // Notifying under the lock wakes WaitFor, which rechecks its predicate against the new
        // count.
        m_changed.notify_all();
    }
    // Liveness only: the generous limit is there so that a broken timer fails
    // instead of hanging.
    bool WaitFor(int ticks) {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, 10s, [&] { return m_ticks >= ticks; });
    }
    int Count() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_ticks;
    }
};

}  // namespace

TEST(PeriodicTimer, CallsBackRepeatedlyUntilStopped) {
    CTickCounter counter;
    platform::timer::CPeriodicTimer timer;
    ASSERT_TRUE(timer.Start(5ms, [&] { counter.Tick(); }));
    EXPECT_TRUE(timer.IsRunning());
    EXPECT_FALSE(timer.Start(5ms, [] {}));  // already running
    ASSERT_TRUE(counter.WaitFor(3));
    timer.Stop();
    EXPECT_FALSE(timer.IsRunning());
    // The 30 ms sleep spans six 5 ms periods, so an unchanged count shows that no callback ran
    // after Stop returned.
    int afterStop = counter.Count();
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(counter.Count(), afterStop);
    // A stopped timer can start again.
    ASSERT_TRUE(timer.Start(5ms, [&] { counter.Tick(); }));
    // The counter is not reset, so the restarted timer must add at least one tick on top of
    // afterStop.
    EXPECT_TRUE(counter.WaitFor(afterStop + 1));
}

TEST(PeriodicTimer, SlowCallbacksNeverOverlap) {
    std::atomic<int> inside{0}, overlaps{0};
    CTickCounter counter;
    platform::timer::CPeriodicTimer timer;
    ASSERT_TRUE(timer.Start(1ms, [&] {
        // fetch_add returns the previous value, so a nonzero result means another call was still
        // inside the callback.
        if (inside.fetch_add(1) != 0) overlaps.fetch_add(1);
        std::this_thread::sleep_for(4ms);  // longer than the period
        inside.fetch_sub(1);
        counter.Tick();
    }));
    ASSERT_TRUE(counter.WaitFor(5));
    timer.Stop();
    EXPECT_EQ(overlaps.load(), 0);
}

TEST(PeriodicTimer, StopWaitsForARunningCallbackAndRejectsBadStarts) {
    std::atomic<bool> finished{false};
    std::atomic<bool> started{false};
    {
        platform::timer::CPeriodicTimer timer;
        ASSERT_TRUE(timer.Start(1ms, [&] {
            started = true;
            std::this_thread::sleep_for(20ms);
            finished = true;
        }));
        while (!started) std::this_thread::sleep_for(1ms);
    }  // the destructor stops the timer
    EXPECT_TRUE(finished.load());

    platform::timer::CPeriodicTimer timer;
    // A zero period and a null callback are both rejected, and the timer stays stopped.
    EXPECT_FALSE(timer.Start(0ms, [] {}));
    EXPECT_FALSE(timer.Start(5ms, nullptr));
    EXPECT_FALSE(timer.IsRunning());
}
