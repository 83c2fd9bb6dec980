#include "core/TwoCores.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <system_error>

namespace two_cores {
namespace {

// The helper thread: started on first use, waiting for one job at a time,
// stopped and joined when the program ends.
class CHelper {
public:
    ~CHelper() {
        if (!m_thread.joinable()) return;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }

    bool Start(void (*run)(void*), void* context) {
        if (m_taken.exchange(true, std::memory_order_acquire)) return false;
        if (!Started()) {
            m_taken.store(false, std::memory_order_release);
            return false;
        }
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_run = run;
            m_context = context;
            m_done = false;
        }
        m_wake.notify_all();
        return true;
    }

    void Wait() {
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_finished.wait(lock, [this] { return m_done; });
        }
        m_taken.store(false, std::memory_order_release);
    }

private:
    // Only the holder of m_taken gets here, so the thread starts once.
    bool Started() {
        if (m_thread.joinable()) return true;
        try {
            m_thread = std::thread([this] { Serve(); });
        } catch (const std::system_error&) {
            return false;  // no thread to be had: the caller works alone
        }
        return true;
    }

    void Serve() {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_stop || m_run != nullptr; });
            if (m_run == nullptr) return;  // stopped, nothing pending
            void (*run)(void*) = m_run;
            void* context = m_context;
            m_run = nullptr;
            lock.unlock();
            run(context);  // the job catches its own exceptions
            lock.lock();
            m_done = true;
            m_finished.notify_all();
        }
    }

    std::atomic<bool> m_taken{false};
    std::mutex m_mutex;
    std::condition_variable m_wake, m_finished;
    void (*m_run)(void*) = nullptr;
    void* m_context = nullptr;
    bool m_done = true;
    bool m_stop = false;
    std::thread m_thread;
};

CHelper& Helper() {
    static CHelper helper;
    return helper;
}

}  // namespace

bool StartOnHelper(void (*run)(void*), void* context) { return Helper().Start(run, context); }

void WaitForHelper() { Helper().Wait(); }

}  // namespace two_cores
