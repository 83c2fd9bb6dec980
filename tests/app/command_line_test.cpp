// The command line: the parser on its own (every option, its value, the
// combinations refused), and the real program run as a user runs it for
// --help, --version, a wrong line and a machine without a display — each
// answers at once with the right exit status and, for errors, one line.
#include "ProgramRun.h"
#include "TempDir.h"

#include "app/CommandLine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

const std::string PROGRAM = std::string(QR_RUN_DIR) + "/quellaret";

bool Parse(std::vector<const char*> arguments, CCommandLine* options, std::string* problem) {
    arguments.insert(arguments.begin(), "quellaret");
    return ParseCommandLine(static_cast<int>(arguments.size()), arguments.data(), options, problem);
}

TEST(CCommandLineParse, EveryOptionLandsInItsField) {
    CCommandLine options;
    std::string problem;
    ASSERT_TRUE(Parse({"--seed", "4294967295", "--record=run.txt", "--stats"}, &options, &problem))
        << problem;
    EXPECT_EQ(options.m_seed, 4294967295u);
    EXPECT_EQ(options.m_recordFile, "run.txt");
    EXPECT_TRUE(options.m_stats);
    CCommandLine watching;
    ASSERT_TRUE(Parse({"--watch", "--colliders"}, &watching, &problem)) << problem;
    EXPECT_TRUE(watching.m_watch);
    EXPECT_FALSE(options.m_headless);
    EXPECT_FALSE(options.m_help || options.m_version);

    CCommandLine replay;
    ASSERT_TRUE(Parse({"--replay", "bug.qrr", "--headless"}, &replay, &problem)) << problem;
    EXPECT_EQ(replay.m_replayFile, "bug.qrr");
    EXPECT_TRUE(replay.m_headless);
    EXPECT_FALSE(replay.m_seed.has_value());

    CCommandLine none;
    ASSERT_TRUE(Parse({}, &none, &problem));
    EXPECT_FALSE(none.m_seed || none.m_watch || none.m_stats || none.m_headless);
    EXPECT_TRUE(none.m_recordFile.empty() && none.m_replayFile.empty());
}

TEST(CCommandLineParse, HelpAndVersionStopTheLineWhereTheyStand) {
    CCommandLine options;
    std::string problem;
    ASSERT_TRUE(Parse({"--stats", "--help", "--nonsense"}, &options, &problem));
    EXPECT_TRUE(options.m_help);
    CCommandLine version;
    ASSERT_TRUE(Parse({"--version"}, &version, &problem));
    EXPECT_TRUE(version.m_version);
    CCommandLine wrongFirst;
    EXPECT_FALSE(Parse({"--nonsense", "--help"}, &wrongFirst, &problem));
}

struct CRefusedLine {
    std::vector<const char*> m_arguments;
    const char* m_problemHas;
};

TEST(CCommandLineParse, MalformedLinesAreRefusedWithTheirReason) {
    const CRefusedLine cases[] = {
        {{"--fly"}, "unknown option --fly"},
        {{"-x"}, "unknown option -x"},
        {{"level2"}, "unexpected argument 'level2'"},
        {{"--seed"}, "--seed needs a value"},
        {{"--seed", "-1"}, "--seed takes a whole number"},
        {{"--seed", "12ab"}, "--seed takes a whole number"},
        {{"--seed", "4294967296"}, "--seed takes a whole number"},
        {{"--seed="}, "--seed takes a whole number"},
        {{"--seed", "1", "--seed", "2"}, "--seed is given twice"},
        {{"--record="}, "--record takes a file name"},
        {{"--watch", "--watch"}, "--watch is given twice"},
        {{"--watch=yes"}, "--watch takes no value"},
        {{"--help=me"}, "--help takes no value"},
        {{"--record", "a", "--replay", "b"}, "cannot be used together"},
        {{"--replay", "b", "--seed", "4"}, "holds its seed"},
        {{"--headless"}, "give --replay FILE too"},
        {{"--replay", "b", "--headless", "--watch"}, "--watch needs the window"},
        {{"--watch", "--record", "a"}, "--watch cannot be used with --record or --replay"},
        {{"--replay=b", "--watch"}, "--watch cannot be used with --record or --replay"},
    };
    for (const CRefusedLine& line : cases) {
        CCommandLine options;
        std::string problem;
        std::string shown;
        for (const char* argument : line.m_arguments) shown += std::string(argument) + " ";
        EXPECT_FALSE(Parse(line.m_arguments, &options, &problem)) << shown;
        EXPECT_NE(problem.find(line.m_problemHas), std::string::npos) << shown << "-> " << problem;
        EXPECT_EQ(problem.find('\n'), std::string::npos) << shown;
    }
}

struct CProgramCase {
    const char* m_name;
    std::vector<std::string> m_arguments;
    CProgramEnvironment m_environment;
    int m_status;
    const char* m_outHas;  // "" when standard output must stay empty
    const char* m_errHas;  // "" when standard error must stay empty; else its one line holds this
};

// Without any display: X11 and Wayland unset, and no driver forced.
const CProgramEnvironment NO_DISPLAY{{}, {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}};

TEST(CCommandLineProgram, AnswersAtOnceWithTheRightStatusAndOneLineForAnError) {
    const CProgramCase cases[] = {
        {"help", {"--help"}, {}, 0, "--replay FILE", ""},
        {"help lists every option", {"-h"}, {}, 0, "--seed N", ""},
        {"version", {"--version"}, {}, 0, "quellaret 1.03", ""},
        {"unknown option", {"--fullscreen"}, {}, 2, "", "quellaret: unknown option --fullscreen"},
        {"bad seed", {"--seed", "many"}, {}, 2, "", "--seed takes a whole number"},
        {"watch while recording", {"--record", "run.qrr", "--watch"}, {}, 2, "", "reloaded models are not recorded"},
        {"no display", {}, NO_DISPLAY, 3, "", "no display: set DISPLAY, or use scripts/run"},
        {"unreachable display", {}, {{"DISPLAY=:97"}, {"WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}}, 3, "",
         "cannot open the display ':97'"},
    };
    for (const CProgramCase& c : cases) {
        SCOPED_TRACE(c.m_name);
        CTempDir dir;
        // A program that does not answer is killed; the earlier game waited forever without a display.
        CProgramRun run = RunProgram(PROGRAM, dir.Path(), c.m_arguments, c.m_environment, std::chrono::seconds(10));
        ASSERT_FALSE(run.m_timedOut) << "still running after 10 s";
        ASSERT_FALSE(run.m_crashed);
        EXPECT_EQ(run.m_status, c.m_status) << run.m_err;
        if (*c.m_outHas) EXPECT_NE(run.m_out.find(c.m_outHas), std::string::npos) << run.m_out;
        else EXPECT_EQ(run.m_out, "");
        if (*c.m_errHas) {
            EXPECT_NE(run.m_err.find(c.m_errHas), std::string::npos) << run.m_err;
            EXPECT_EQ(std::count(run.m_err.begin(), run.m_err.end(), '\n'), 1) << run.m_err;
        } else {
            EXPECT_EQ(run.m_err, "");
        }
        std::printf("[ info ] %s: exit %d after %lld ms\n", c.m_name, run.m_status,
                    static_cast<long long>(run.m_elapsed.count()));
    }
}

}  // namespace

// ALSA asked for a card that does not exist: the library's page of errors
// stays away, one line says what happens, and the game plays on until it is
// asked to end (as Ctrl+C does), then closes as always.
TEST(CCommandLineProgram, WithoutASoundDeviceOneLineSaysSoAndTheGamePlaysOn) {
    CTempDir dir;
    // Started outside the run directory, the program keeps the settings in the player's config home.
    const std::string configHome = (dir / "config").string();
    const CProgramEnvironment noSound{
        {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=alsa", "ALSA_CARD=QrNoSuchCard", "XDG_CONFIG_HOME=" + configHome}, {}};
    CProgramRun run = RunProgram(PROGRAM, dir.Path(), {}, noSound, std::chrono::seconds(60), std::chrono::seconds(3));
    ASSERT_FALSE(run.m_timedOut);
    ASSERT_FALSE(run.m_crashed);
    EXPECT_EQ(run.m_status, 1);
    EXPECT_EQ(run.m_err, "no sound device: playing silently\n");
    EXPECT_GE(run.m_elapsed, std::chrono::seconds(3)) << "the game ended by itself";
    EXPECT_TRUE(std::filesystem::is_regular_file(dir / "config/quellaret/config.ini")) << "the close keeps the settings";
}
