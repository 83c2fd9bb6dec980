/*
 * Builds the program's single command-line description as constant tables: usage lines, one entry
 * per option and titled sections, all gathered into DOCUMENT. CommandLineHelp hands out a
 * reference to it, and the spans inside point into these namespace-scope arrays, so nothing
 * dangles. Each text is one paragraph without line breaks, because the formatters wrap it at
 * spaces. The entries here only describe the options; what the parser accepts is decided by its
 * own table and checks in CommandLine.cpp, so a change to an option must be made in both places.
 */
#include "app/CommandLineHelp.h"

namespace {

// FormatHelpText prints the first line after "usage: " and aligns each later line beneath it.
constexpr std::string_view USAGE[] = {
    "quellaret [--seed N] [--record FILE | --replay FILE [--headless] | --watch] [--stats] [--colliders]",
    "quellaret --help | --version",
};

// Options are listed in this order. An empty argument marks a switch, shown without a value. These
// texts repeat the parser's rules (the seed range, --headless needing --replay, --watch excluding
// --record and --replay), so they must change together with those rules.
constexpr CHelpOption OPTIONS[] = {
    {"--seed", "N",
     "starts the world's random numbers (the enemy's wandering) from N, a whole number from 0 to 4294967295, so "
     "that a run can be played again. Without it every run takes a fresh seed."},
    {"--record", "FILE",
     "writes the seed and every key and pad press, each with the logic tick it takes effect in, to FILE while you "
     "play. Attach FILE to a bug report."},
    {"--replay", "FILE",
     "plays a recorded run again in the window: the same seed, the same input at the same ticks, the same result. "
     "The keyboard does not steer then."},
    {"--headless", "",
     "with --replay: no window and no sound; runs the replay as fast as the CPU allows and prints a digest of the "
     "final state (positions, headings, clips, clocks) on standard output. A replay that runs longer than a second "
     "prints how far it got on standard error once a second; Ctrl+C stops it (exit status 1, no digest)."},
    {"--watch", "",
     "reloads a model, clip, collider or texture under model/ into the running game about a second after the file "
     "changes; a file that fails to load keeps the old model and the reason is printed. Not with --record or "
     "--replay: a recording holds the input, not the reloaded files, so it would not play the same."},
    {"--stats", "", "prints a line of frame statistics while the game runs."},
    {"--colliders", "",
     "draws every collision shape over the picture, in translucent green, as the game moves it (the C key switches "
     "this on and off while the game runs)."},
    {"--help", "", "prints the options and what they do, and exits."},
    {"--version", "", "prints the version, and exits."},
};

// Sections are printed after the options, each as its title followed by ": " and its wrapped text.
// The exit statuses given here match the constants in CommandLine.h.
constexpr CHelpSection SECTIONS[] = {
    {"Controls",
     "each arrow key is a heading on the field: Mabu turns towards it and walks while the key is held, and the "
     "release of any key stops him; space swings; a game controller's d-pad or left stick walks as the arrows "
     "and its south button (A / cross) swings, while the window has the focus; C shows or hides the collision shapes. The buttons on the title bar minimise, maximise and close the window."},
    {"Files",
     "the content (model/, sound/, pict/, shader/) is read from the current directory when it holds it (build/run/ "
     "after a build); else from the program's own folder when that holds it; else from share/games/quellaret/ "
     "installed beside the program's folder (/usr/share/games/quellaret for /usr/games/quellaret). The settings "
     "are kept in config.ini: the one in the current directory when that holds the content, else "
     "$XDG_CONFIG_HOME/quellaret/config.ini (~/.config/quellaret/config.ini without XDG_CONFIG_HOME), copied from "
     "the installed default on the first start and written when the game is closed. Where it cannot be written, "
     "the game plays on and says that the settings will not be kept."},
    {"Display",
     "without a display, start the game under a virtual one: xvfb-run quellaret (in a build, scripts/run does "
     "that)."},
    {"Exit status",
     "1 after the window is closed (also by SIGINT, SIGTERM or SIGHUP, which close it as its close button does) or a "
     "headless replay is stopped; 0 after --help, --version or a headless replay; 2 for a wrong command line; 3 "
     "when the game cannot start (no display, or a replay or record file that cannot be used) or its display goes "
     "away while it runs (the line 'display connection lost'; the settings are saved as at a close)."},
};

// The initialisers follow the field order of CHelpDocument: summary, usage, description, options,
// sections. Each array converts to a span of its full length.
constexpr CHelpDocument DOCUMENT{
    "steer Mabu around the field, swing the stick, knock Dezuv down",
    USAGE,
    "Started with no options the game simply runs, until its window is closed.",
    OPTIONS,
    SECTIONS,
};

}  // namespace

// Returns the constant itself, so every caller sees the same table.
const CHelpDocument& CommandLineHelp() { return DOCUMENT; }
