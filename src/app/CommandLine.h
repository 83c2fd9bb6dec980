// The game's command line: what `quellaret --help` lists.
//
//   quellaret [--seed N] [--record FILE | --replay FILE [--headless] | --watch] [--stats] [--colliders]
//   quellaret --help | --version
//
// With no options the game runs exactly as it always has. ParseCommandLine
// checks the form of the line only (known options, one value each, whole
// numbers, combinations that make sense); whether a file can be read or
// written is found out when it is used. Options take their value as the next
// argument or after '=' (`--seed 7`, `--seed=7`).
//
// The entry point parses the line first: a wrong line ends the program with
// one line on standard error and exit status 2 (EXIT_WRONG_COMMAND_LINE),
// before any window or device is touched. The parsed options then travel
// with the application object (CMainWindow::m_commandLine) to whatever reads
// them. Pure code; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// Exit statuses of the program. A normal close returns 1, as the game always has.
constexpr int EXIT_SHOWN_AND_DONE = 0;      // --help, --version, a finished headless replay
constexpr int EXIT_CLOSED = 1;              // the window was closed (also by a signal), or a headless replay stopped
constexpr int EXIT_WRONG_COMMAND_LINE = 2;  // the line could not be understood
constexpr int EXIT_CANNOT_START = 3;        // no display, or a replay or record file that cannot be used
constexpr int EXIT_DISPLAY_LOST = 3;        // the display went away while the game ran

struct CCommandLine {
    bool m_help = false;
    bool m_version = false;
    std::optional<std::uint32_t> m_seed;  // the world's random seed; none: a fresh one per run
    std::string m_recordFile;             // empty: nothing is recorded
    std::string m_replayFile;             // empty: the player plays
    bool m_headless = false;              // with a replay: no window, no sound, as fast as possible
    bool m_watch = false;                 // reload changed files under model/ while the game runs
    bool m_stats = false;                 // print the frame statistics line
    bool m_colliders = false;             // the collider overlay on from the start
};

// False with a one-line reason in *problem when the line is malformed.
// --help and --version win over everything after them, so that
// `quellaret --help --nonsense` still helps.
bool ParseCommandLine(int argc, const char* const* argv, CCommandLine* options, std::string* problem);

// The full help for --help, and the line --version prints.
const char* CommandLineHelpText();
const char* VersionText();
