// The sharing of a loop with the helper thread: every index once, a fault in
// either half reaching the caller with the helper free again afterwards, and
// loops that find the helper taken (inside a half, or from other threads at
// the same time) running in one piece.
#include "core/TwoCores.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int64_t COUNT = 100000;

// Each index's visits, after a loop over COUNT that may split.
std::vector<int> Visits(int64_t splitFrom) {
    std::vector<int> visits(COUNT, 0);
    ForHalvesOnTwoCores(COUNT, splitFrom, [&](int64_t begin, int64_t end) {
        for (int64_t i = begin; i < end; ++i) ++visits[static_cast<size_t>(i)];
    });
    return visits;
}

TEST(TwoCores, EveryIndexOnceSplitOrNot) {
    for (int64_t splitFrom : {int64_t{1}, COUNT + 1}) {
        for (int round = 0; round < 50; ++round)  // the helper serves loop after loop
            ASSERT_EQ(Visits(splitFrom), std::vector<int>(COUNT, 1)) << splitFrom << " round " << round;
    }
}

TEST(TwoCores, AFaultInEitherHalfReachesTheCallerAndFreesTheHelper) {
    for (int64_t faultAt : {int64_t{10}, COUNT - 10}) {
        auto loop = [&] {
            ForHalvesOnTwoCores(COUNT, 1, [&](int64_t begin, int64_t end) {
                if (faultAt >= begin && faultAt < end) throw std::runtime_error("fault " + std::to_string(faultAt));
            });
        };
        EXPECT_THROW(loop(), std::runtime_error) << faultAt;
        EXPECT_EQ(Visits(1), std::vector<int>(COUNT, 1));
    }
}

TEST(TwoCores, ALoopInsideAHalfRunsInOnePiece) {
    std::atomic<int64_t> inner{0};
    ForHalvesOnTwoCores(4, 1, [&](int64_t begin, int64_t end) {
        for (int64_t i = begin; i < end; ++i)
            ForHalvesOnTwoCores(COUNT, 1, [&](int64_t b, int64_t e) { inner += e - b; });
    });
    EXPECT_EQ(inner.load(), 4 * COUNT);
}

TEST(TwoCores, LoopsOfSeveralThreadsAtOnce) {
    std::vector<std::vector<int>> results(4);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < results.size(); ++t)
        threads.emplace_back([&results, t] {
            for (int round = 0; round < 20; ++round) results[t] = Visits(1);
        });
    for (std::thread& thread : threads) thread.join();
    for (const std::vector<int>& visits : results) EXPECT_EQ(visits, std::vector<int>(COUNT, 1));
}

}  // namespace
