// Work of a large import shared between two cores.
//
// An import runs on the thread that loads the scene; a machine with a second
// core can take half of the long loops (a large mesh's vertices, weights and
// index streams). The COLLADA and glTF importers use it; header only.
#pragma once

#include <cstdint>
#include <exception>
#include <system_error>
#include <thread>

// Whether the machine has a second core to give work to.
inline bool HasSecondCore() {
    static const bool twoOrMore = std::thread::hardware_concurrency() >= 2;
    return twoOrMore;
}

// Runs work(begin, end) over [0, count): in two halves at once, the second on
// a thread of its own, when the count reaches `splitFrom` and a second core is
// there; else in one piece on this thread. `work` must be safe to run on two
// disjoint ranges at once. An exception from either half reaches the caller
// once both are done.
template <class TWork> void ForHalvesOnTwoCores(int64_t count, int64_t splitFrom, TWork work) {
    if (count < splitFrom || count < 2 || !HasSecondCore()) {
        work(int64_t{0}, count);
        return;
    }
    const int64_t middle = count / 2;
    std::exception_ptr secondFailed;
    std::thread second;
    try {
        second = std::thread([&] {
            try {
                work(middle, count);
            } catch (...) {
                secondFailed = std::current_exception();
            }
        });
    } catch (const std::system_error&) {
        work(int64_t{0}, count);  // no thread to be had
        return;
    }
    try {
        work(int64_t{0}, middle);
    } catch (...) {
        second.join();
        throw;
    }
    second.join();
    if (secondFailed) std::rethrow_exception(secondFailed);
}
