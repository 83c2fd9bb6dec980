// The --stats line: rates over the second that ended, means of the device's
// pass times over the frames it could time, the tick's CPU time per tick.
#include "app/FrameStats.h"

#include <gtest/gtest.h>

namespace {

using Clock = CFrameStats::Clock;
using std::chrono::milliseconds;

TEST(FrameStats, OneLinePerSecondWithRatesAndMeans) {
    Clock::time_point start{};
    CFrameStats stats(start);
    std::string line;
    CFrameSample timed{954, 512, 70, 4.0, 12.0, 3.0, 1.0, 1, 0.5};
    CFrameSample untimed = timed;
    untimed.m_shadowMs = -1;  // the device could not tell
    untimed.m_logicTicks = 2;
    untimed.m_tickCpuMs = 0.7;
    for (int frame = 0; frame < 30; ++frame) stats.OnFrame(frame % 10 == 9 ? untimed : timed);
    EXPECT_FALSE(stats.TakeLine(start + milliseconds(999), 0, &line)) << "not a second yet";
    ASSERT_TRUE(stats.TakeLine(start + milliseconds(1000), 3, &line));
    // 30 frames, 27 x 1 + 3 x 2 = 33 ticks; CPU (27 x 0.5 + 3 x 0.7) / 33 ms per tick.
    EXPECT_EQ(line,
              "stats: 30.0 fps, 33.0 ticks/s, render 954x512 (70 %), device ms shadow 4.0 main 12.0 composite 3.0 "
              "read-back 1.0, tick cpu 0.47 ms, audio underruns 3");
    // The next second starts empty; a late report spreads over the time it covers.
    stats.OnFrame(timed);
    EXPECT_FALSE(stats.TakeLine(start + milliseconds(1500), 3, &line));
    ASSERT_TRUE(stats.TakeLine(start + milliseconds(3000), 4, &line));
    EXPECT_EQ(line.rfind("stats: 0.5 fps, 0.5 ticks/s, render 954x512 (70 %)", 0), 0u) << line;
}

TEST(FrameStats, NoFramesGiveZeroesNotNonsense) {
    Clock::time_point start{};
    CFrameStats stats(start);
    std::string line;
    ASSERT_TRUE(stats.TakeLine(start + milliseconds(1000), 0, &line));
    EXPECT_EQ(line,
              "stats: 0.0 fps, 0.0 ticks/s, render 0x0 (100 %), device ms shadow 0.0 main 0.0 composite 0.0 "
              "read-back 0.0, tick cpu 0.00 ms, audio underruns 0");
    EXPECT_EQ(CFrameStats::FirstFrameLine(1.3249), "stats: first frame 1.32 s after start");
}

}  // namespace

TEST(FrameStats, KeysShownInTheSecondAddTheirMeanAndLongestDelayThenStartAgain) {
    Clock::time_point start{};
    CFrameStats stats(start);
    std::string line;
    stats.OnFrame(CFrameSample{954, 512, 70, 4.0, 12.0, 3.0, 1.0, 1, 0.5});
    for (double ms : {40.0, 55.0, 46.0}) stats.OnKeyShown(ms);
    ASSERT_TRUE(stats.TakeLine(start + milliseconds(1000), 0, &line));
    EXPECT_NE(line.find("audio underruns 0, key to picture 47 ms (3 keys, longest 55 ms)"), std::string::npos) << line;
    ASSERT_TRUE(stats.TakeLine(start + milliseconds(2000), 0, &line));
    EXPECT_EQ(line.find("key to picture"), std::string::npos) << "a second without keys says nothing of them: " << line;
}
