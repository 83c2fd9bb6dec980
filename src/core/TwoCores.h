// Work of a large import shared between two cores.
//
// An import runs on the thread that loads the scene; a machine with a second
// core can take half of the long loops (a large mesh's vertices, weights and
// index streams). The COLLADA and glTF importers use it.
//
// The second half runs on one helper thread that lives as long as the
// program: starting a thread for every loop cost more than some of the loops
// (a tenth to a third of a millisecond each on a loaded virtual machine). One
// loop uses the helper at a time; a loop that finds it taken (another import
// at the same time, or a loop inside a half) runs in one piece on its own
// thread.
#pragma once

#include <cstdint>
#include <exception>
#include <thread>

// Whether the machine has a second core to give work to.
inline bool HasSecondCore() {
    static const bool twoOrMore = std::thread::hardware_concurrency() >= 2;
    return twoOrMore;
}

namespace two_cores {

// Hands run(context) to the helper thread: true when it took it, and then
// WaitForHelper must follow before the context goes; false when the helper
// is taken or cannot be started.
bool StartOnHelper(void (*run)(void*), void* context);
// Waits until the job handed over is done and frees the helper.
void WaitForHelper();

}  // namespace two_cores

// Runs work(begin, end) over [0, count): in two halves at once, the second on
// the helper thread, when the count reaches `splitFrom`, a second core is
// there and the helper is free; else in one piece on this thread. `work` must
// be safe to run on two disjoint ranges at once. An exception from either
// half reaches the caller once both are done.
template <class TWork> void ForHalvesOnTwoCores(int64_t count, int64_t splitFrom, TWork work) {
    if (count < splitFrom || count < 2 || !HasSecondCore()) {
        work(int64_t{0}, count);
        return;
    }
    const int64_t middle = count / 2;
    std::exception_ptr secondFailed;
    auto second = [&] {
        try {
            work(middle, count);
        } catch (...) {
            secondFailed = std::current_exception();
        }
    };
    auto run = [](void* context) { (*static_cast<decltype(second)*>(context))(); };
    if (!two_cores::StartOnHelper(run, &second)) {
        work(int64_t{0}, count);
        return;
    }
    try {
        work(int64_t{0}, middle);
    } catch (...) {
        two_cores::WaitForHelper();
        throw;
    }
    two_cores::WaitForHelper();
    if (secondFailed) std::rethrow_exception(secondFailed);
}
