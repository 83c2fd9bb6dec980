// Record and replay: the file format and its reader (damaged files end with
// a message naming the line, never a crash); a scripted game recorded in the
// window and replayed headless ends in the very state the game ended in; the
// same replay played in the window gives the same digest; random play from a
// seed, replayed, reproduces itself.
#include "AppOverContent.h"
#include "ProgramRun.h"
#include "TempDir.h"

#include "app/ReplayFile.h"
#include "app/ReplayRun.h"
#include "game/CGameWorld.h"
#include "game/FrameTick.h"
#include "game/SceneScript.h"
#include "platform/window/input.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <random>

namespace window = platform::window;
namespace input = platform::window::input;

namespace {

struct CDamagedFile {
    const char* m_what;
    std::string m_bytes;
    const char* m_messageHas;
};

TEST(ReplayFile, DamagedFilesAreRefusedWithTheLineAndTheReason) {
    CTempDir dir;
    const CDamagedFile cases[] = {
        {"empty", "", "the file is empty"},
        {"not a replay", "MODEL_ID\nmabu\n", "line 1: not a replay file"},
        {"binary", std::string("QUELLARET-REPLAY 1\nSEED 1\n\0\x01\x02", 30), "line 3: not a text line"},
        {"no seed", "QUELLARET-REPLAY 1\n", "ends before its SEED line"},
        {"event before seed", "QUELLARET-REPLAY 1\n0 DOWN 38\n", "line 2: expected 'SEED"},
        {"bad seed", "QUELLARET-REPLAY 1\nSEED 4294967296\n", "line 2: expected 'SEED"},
        {"two seeds", "QUELLARET-REPLAY 1\nSEED 1\nSEED 2\n", "line 3: a second SEED"},
        {"cut off in a line", "QUELLARET-REPLAY 1\nSEED 1\n0 DOWN 38\n30 UP", "line 4: expected '<tick> DOWN|UP"},
        {"unknown word", "QUELLARET-REPLAY 1\nSEED 1\n3 HOLD 38\n", "line 3: expected '<tick> DOWN|UP"},
        {"key out of range", "QUELLARET-REPLAY 1\nSEED 1\n3 DOWN 256\n", "line 3: expected"},
        {"ticks go back", "QUELLARET-REPLAY 1\nSEED 1\n9 DOWN 38\n8 UP 38\n", "line 4: the ticks go back"},
        {"end too early", "QUELLARET-REPLAY 1\nSEED 1\n9 DOWN 38\nEND 5\n", "line 4: END comes before"},
        {"after end", "QUELLARET-REPLAY 1\nSEED 1\nEND 5\n6 DOWN 38\n", "line 4: nothing may follow the END"},
        {"tick past the limit", "QUELLARET-REPLAY 1\nSEED 1\n100000001 DOWN 38\n", "line 3: the tick is past 100000000"},
        {"end past the limit", "QUELLARET-REPLAY 1\nSEED 1\n# hostile\nEND 1000000000000000\n", "line 4: the tick is past 100000000"},
        {"end past 64 bits", "QUELLARET-REPLAY 1\nSEED 1\nEND 18446744073709551616\n", "line 3: expected 'END <tick>'"},
    };
    for (const CDamagedFile& c : cases) {
        std::filesystem::path path = dir.Write("bad.qrr", c.m_bytes);
        CReplay replay;
        std::string problem;
        EXPECT_FALSE(ReadReplayFile(path.string(), &replay, &problem)) << c.m_what;
        EXPECT_NE(problem.find(c.m_messageHas), std::string::npos) << c.m_what << ": " << problem;
        EXPECT_EQ(problem.find('\n'), std::string::npos) << c.m_what;
    }
    CReplay replay;
    std::string problem;
    EXPECT_FALSE(ReadReplayFile((dir / "missing.qrr").string(), &replay, &problem));
    EXPECT_NE(problem.find("cannot be opened"), std::string::npos);
    // The limit itself is a tick like any other.
    std::filesystem::path longest = dir.Write("longest.qrr", "QUELLARET-REPLAY 1\nSEED 1\n100000000 DOWN 38\nEND 100000000\n");
    ASSERT_TRUE(ReadReplayFile(longest.string(), &replay, &problem)) << problem;
    EXPECT_EQ(replay.m_endTick, MAX_REPLAY_TICK);
}

TEST(ReplayFile, WhatIsWrittenReadsBackAndACutShortRecordingPlaysToItsLastKey) {
    CTempDir dir;
    std::string path = (dir / "run.qrr").string(), problem;
    const std::vector<CReplayEvent> events{{0, true, 38}, {0, true, 39}, {12, false, 38}, {12, false, 39}, {40, true, 32}};
    {
        CReplayWriter writer;
        ASSERT_TRUE(writer.Open(path, 4294967295u, &problem)) << problem;
        for (const CReplayEvent& event : events) writer.AddEvent(event);
        writer.Finish(77);
    }
    CReplay replay;
    ASSERT_TRUE(ReadReplayFile(path, &replay, &problem)) << problem;
    EXPECT_EQ(replay.m_seed, 4294967295u);
    EXPECT_EQ(replay.m_events, events);
    EXPECT_EQ(replay.m_endTick, 77u);
    EXPECT_TRUE(replay.m_hasEnd);

    // Killed before the END line, with CR LF line ends from another editor.
    dir.Write("cut.qrr", "QUELLARET-REPLAY 1\r\n# a comment\r\nSEED 5\r\n\r\n3 DOWN 38\r\n9 UP 38\r\n");
    ASSERT_TRUE(ReadReplayFile((dir / "cut.qrr").string(), &replay, &problem)) << problem;
    EXPECT_FALSE(replay.m_hasEnd);
    EXPECT_EQ(replay.m_endTick, 9u);
    EXPECT_EQ(replay.m_events.size(), 2u);
}

// A damaged file given to the program: one line, exit status 3, no crash.
TEST(ReplayFile, TheProgramEndsADamagedReplayWithOneLine) {
    CTempDir dir;
    dir.Write("bad.qrr", "QUELLARET-REPLAY 1\nSEED 1\n0 DOWN 38\n30 UP");
    CProgramRun run = RunProgram(std::string(QR_RUN_DIR) + "/quellaret", dir.Path(), {"--replay", "bad.qrr", "--headless"}, {},
                                 std::chrono::seconds(30));
    EXPECT_FALSE(run.m_crashed);
    EXPECT_EQ(run.m_status, 3);
    EXPECT_EQ(run.m_err, "quellaret: bad.qrr line 4: expected '<tick> DOWN|UP <key code 1-255>', 'SEED <n>' or 'END <tick>'\n");
    EXPECT_EQ(run.m_out, "");
}

// The file of a stranger that claims a run of years: refused at once, before
// any tick is run, in the window as headless.
TEST(ReplayFile, TheProgramRefusesARunPastTheLimitAtOnce) {
    CTempDir dir;
    dir.Write("years.qrr", "QUELLARET-REPLAY 1\nSEED 1\n0 DOWN 38\nEND 1000000000000000\n");
    for (bool headless : {true, false}) {
        std::vector<std::string> arguments{"--replay", "years.qrr"};
        if (headless) arguments.push_back("--headless");
        CProgramRun run = RunProgram(std::string(QR_RUN_DIR) + "/quellaret", dir.Path(), arguments, {}, std::chrono::seconds(30));
        EXPECT_FALSE(run.m_crashed || run.m_timedOut);
        EXPECT_EQ(run.m_status, 3);
        EXPECT_EQ(run.m_err, "quellaret: years.qrr line 4: the tick is past 100000000 (about 34 days of play), the longest run a "
                             "replay may hold\n");
        std::printf("[ info ] %s: refused after %lld ms\n", headless ? "headless" : "window",
                    static_cast<long long>(run.m_elapsed.count()));
    }
}

// A headless replay that runs for long says how far it got once a second;
// a signal (SIGTERM here, Ctrl+C alike) stops it with one line and no digest.
TEST(ReplayFile, ALongHeadlessReplayShowsItsProgressAndStopsOnASignal) {
    if (!std::filesystem::exists(std::filesystem::path(QR_RUN_DIR) / "model" / "mabu.mdl")) GTEST_SKIP() << "no content";
    CTempDir dir;
    dir.Write("long.qrr", "QUELLARET-REPLAY 1\nSEED 1\n0 DOWN 38\nEND 100000000\n");
    CProgramRun run = RunProgram(std::string(QR_RUN_DIR) + "/quellaret", dir.Path(), {"--replay", "long.qrr", "--headless"},
                                 {{"QR_GPU_DEVICE=none"}, {}}, std::chrono::seconds(60), std::chrono::milliseconds(3500));
    EXPECT_FALSE(run.m_crashed || run.m_timedOut);
    EXPECT_EQ(run.m_status, 1);
    EXPECT_EQ(run.m_out, "");
    std::istringstream lines(run.m_err);
    std::string line;
    int progress = 0, stopped = 0;
    while (std::getline(lines, line)) {
        if (line.starts_with("quellaret: replay at tick ") && line.find(" of 100000000 (") != std::string::npos) ++progress;
        else if (line.starts_with("quellaret: replay stopped at tick ") && line.ends_with(" of 100000000")) ++stopped;
        else ADD_FAILURE() << "unexpected line: " << line;
    }
    EXPECT_GE(progress, 1) << run.m_err;  // it ran for 3.5 s (the scene's start included)
    EXPECT_LE(progress, 4) << run.m_err;
    EXPECT_EQ(stopped, 1) << run.m_err;
}

class ReplayPlay : public ::testing::Test {
protected:
    void SetUp() override {
        if (!CAppOverContent::HasContent()) GTEST_SKIP() << "no generated content in " << QR_RUN_DIR;
        setenv("QR_GPU_DEVICE", "none", 1);  // the logic is what is replayed
    }
    void TearDown() override { unsetenv("QR_GPU_DEVICE"); }

    // The replay played headless from the run directory.
    static std::string Headless(const CReplay& replay) {
        platform::fs::CCurrentDirRestorer restore;
        platform::fs::SetCurrentDir(CAppOverContent::RunDir().u16string());
        std::string digest, problem;
        EXPECT_TRUE(RunHeadlessReplay(replay, &digest, &problem)) << problem;
        return digest;
    }

    CTempDir m_dir;
};

TEST_F(ReplayPlay, AScriptedGameRecordedInTheWindowReplaysToTheSameStateHeadlessAndInTheWindow) {
    std::string file = (m_dir / "game.qrr").string();
    std::string liveDigest;
    {
        CAppOverContent run;
        CCommandLine options;
        options.m_recordFile = file;
        options.m_seed = 1234;
        std::string problem;
        auto recorder = std::make_unique<CReplayWriter>();
        ASSERT_TRUE(recorder->Open(file, 1234, &problem)) << problem;
        // The entry point's part: the recorder is handed over before Initialize.
        ASSERT_TRUE(run.StartWith(CAppOverContent::RunDir(), options, nullptr, std::move(recorder)));
        CMainWindow& app = run.App();
        platform::gdi::CRect view = window::GetWindowRect(app.View()->Handle());
        ASSERT_TRUE(input::PushMouseMove(app.Handle(), window::CPoint{view.m_x + 10, view.m_y + 10}));
        // Walk up, turn right while walking, stop, swing, walk left: keys at
        // whatever ticks they happen to arrive.
        struct CStep {
            std::uint32_t m_key;
            bool m_pressed;
            int m_waitMs;
        };
        const CStep script[] = {{0x26, true, 400}, {0x27, true, 300}, {0x27, false, 50}, {0x26, false, 200},
                                {0x20, true, 60},  {0x20, false, 500}, {0x25, true, 400}, {0x25, false, 200}};
        for (const CStep& step : script) {
            ASSERT_TRUE(input::PushKey(app.Handle(), step.m_key, step.m_pressed));
            run.PumpFor(std::chrono::milliseconds(step.m_waitMs));
        }
        app.View()->StopFrameTimer();
        std::lock_guard<std::mutex> lock(run.SceneLock());
        liveDigest = StateDigest(run.Registry(), app.World()->m_logicTicks);
    }
    CReplay replay;
    std::string problem;
    ASSERT_TRUE(ReadReplayFile(file, &replay, &problem)) << problem;
    EXPECT_EQ(replay.m_seed, 1234u);
    EXPECT_EQ(replay.m_events.size(), 8u);
    ASSERT_TRUE(replay.m_hasEnd);

    std::string first = Headless(replay), second = Headless(replay);
    EXPECT_EQ(first, liveDigest) << "the replay did not end where the game did";
    EXPECT_EQ(first, second);

    // The same replay in the window.
    CAppOverContent run;
    auto player = std::make_unique<CReplayPlayer>(replay);
    CReplayPlayer* playing = player.get();
    ASSERT_TRUE(run.StartWith(CAppOverContent::RunDir(), CCommandLine(), std::move(player), nullptr));
    ASSERT_TRUE(run.PumpUntil([&] { return !playing->FinalDigest().empty(); }, std::chrono::seconds(60)));
    std::lock_guard<std::mutex> lock(run.SceneLock());
    EXPECT_EQ(playing->FinalDigest(), first);
}

TEST_F(ReplayPlay, RandomPlayFromASeedReproducesItselfWhenReplayed) {
    // Random play, driven straight into a headless world.
    std::mt19937 chance(20261216);
    CReplay replay;
    replay.m_seed = 987654321;
    const std::uint32_t keys[] = {0x25, 0x26, 0x27, 0x28, 0x20};
    for (std::uint64_t tick = 0; tick < 600; tick += 1 + chance() % 20) {
        std::uint32_t key = keys[chance() % 5];
        replay.m_events.push_back(CReplayEvent{tick, true, key});
        replay.m_events.push_back(CReplayEvent{tick + 1 + chance() % 15, false, key});
    }
    std::stable_sort(replay.m_events.begin(), replay.m_events.end(),
                     [](const CReplayEvent& a, const CReplayEvent& b) { return a.m_tick < b.m_tick; });
    replay.m_endTick = 640;
    replay.m_hasEnd = true;

    std::string direct;
    {
        platform::fs::CCurrentDirRestorer restore;
        platform::fs::SetCurrentDir(CAppOverContent::RunDir().u16string());
        CModelRegistry registry(nullptr);
        CGameWorld world(replay.m_seed);
        world.ConnectTo(registry);
        BuildScene(registry, world);
        std::size_t next = 0;
        for (; world.m_logicTicks < replay.m_endTick; ++world.m_logicTicks) {
            for (; next < replay.m_events.size() && replay.m_events[next].m_tick == world.m_logicTicks; ++next)
                DispatchKey(registry, replay.m_events[next].m_key, replay.m_events[next].m_pressed);
            RunLogicTick(registry);
        }
        direct = StateDigest(registry, world.m_logicTicks);
    }
    // Written to a file, read back and replayed.
    std::string path = (m_dir / "random.qrr").string(), problem;
    {
        CReplayWriter writer;
        ASSERT_TRUE(writer.Open(path, replay.m_seed, &problem));
        for (const CReplayEvent& event : replay.m_events) writer.AddEvent(event);
        writer.Finish(replay.m_endTick);
    }
    CReplay read;
    ASSERT_TRUE(ReadReplayFile(path, &read, &problem)) << problem;
    EXPECT_EQ(Headless(read), direct);

    // Another seed is another game.
    read.m_seed = 123;
    EXPECT_NE(Headless(read), direct);
}

}  // namespace

// Runs recorded before the frame seam was reshaped (tools/replays makes them:
// arrows, swings, each ending with the enemy knocked down) replay headless
// to the digests they were recorded with.
TEST_F(ReplayPlay, ShippedRecordingsReplayToTheirRecordedDigests) {
    const std::filesystem::path dir = std::filesystem::path(QR_TEST_DATA_DIR) / "replays";
    int checked = 0;
    for (const char* name : {"knockdown1", "knockdown2", "knockdown3"}) {
        SCOPED_TRACE(name);
        CReplay replay;
        std::string problem;
        ASSERT_TRUE(ReadReplayFile((dir / (std::string(name) + ".replay")).string(), &replay, &problem)) << problem;
        std::ifstream digestFile(dir / (std::string(name) + ".digest"));
        std::string recorded((std::istreambuf_iterator<char>(digestFile)), std::istreambuf_iterator<char>());
        ASSERT_NE(recorded.find("DEZUV"), std::string::npos);
        EXPECT_NE(recorded.find("clip DOWN"), std::string::npos) << "the run ends with the enemy knocked down";
        EXPECT_EQ(Headless(replay), recorded);
        ++checked;
    }
    EXPECT_EQ(checked, 3);
}
