// The entry point: reads the command line, opens the window system, builds
// the application object and runs the message loop until the program is
// closed. Before anything is loaded it finds the content (app/ContentLocation.h)
// and the player's settings (app/SettingsLocation.h). With no options the
// game runs as it always has and returns 1 when
// its window is closed; the exit statuses are listed in app/CommandLine.h.
#include "app/CMainWindow.h"
#include "app/CommandLine.h"
#include "app/ContentLocation.h"
#include "app/ReplayFile.h"
#include "app/ReplayRun.h"
#include "app/SettingsLocation.h"
#include "game/CGameWorld.h"

#include "platform/base/heap.h"
#include "platform/base/program_path.h"
#include "platform/base/quit_signals.h"
#include "platform/window/window.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <unistd.h>

namespace {

// One line that tells a user without a display what to do.
void ReportNoDisplay() {
    const char* display = std::getenv("DISPLAY");
    if (display && *display)
        std::fprintf(stderr, "quellaret: cannot open the display '%s': check DISPLAY, or use scripts/run, which starts a virtual one\n",
                     display);
    else
        std::fprintf(stderr, "quellaret: no display: set DISPLAY, or use scripts/run, which starts a virtual one\n");
}

// --replay FILE --headless: the digest on standard output. A run longer than
// a second says how far it got on standard error once a second; Ctrl+C (or
// SIGTERM, SIGHUP) stops it with one line and no digest, which would be
// mistaken for the end's.
int RunHeadless(const CReplay& replay) {
    using Clock = std::chrono::steady_clock;
    Clock::time_point nextReport = Clock::now() + std::chrono::seconds(1);
    std::optional<std::uint64_t> stoppedAt;
    auto progress = [&](std::uint64_t ticksRun, std::uint64_t endTick) {
        if (platform::quit_signals::QuitSignalPending()) {
            stoppedAt = ticksRun;
            return false;
        }
        if (Clock::now() >= nextReport) {
            std::fprintf(stderr, "quellaret: replay at tick %llu of %llu (%llu%%)\n", static_cast<unsigned long long>(ticksRun),
                         static_cast<unsigned long long>(endTick), static_cast<unsigned long long>(ticksRun * 100 / endTick));
            nextReport = Clock::now() + std::chrono::seconds(1);
        }
        return true;
    };
    std::string digest, problem;
    if (!RunHeadlessReplay(replay, &digest, &problem, progress)) {
        std::fprintf(stderr, "quellaret: %s\n", problem.c_str());
        return EXIT_CANNOT_START;
    }
    if (stoppedAt) {
        std::fprintf(stderr, "quellaret: replay stopped at tick %llu of %llu\n", static_cast<unsigned long long>(*stoppedAt),
                     static_cast<unsigned long long>(replay.m_endTick));
        return EXIT_CLOSED;
    }
    std::fputs(digest.c_str(), stdout);
    return EXIT_SHOWN_AND_DONE;
}

// Makes the content folder current (app/ContentLocation.h). Called once the
// files named on the command line are read or open, as their names are
// relative to the folder the game was started in.
CContentPlace EnterGameContent() {
    std::error_code error;
    return EnterContent(std::filesystem::current_path(error), platform::fs::ExecutablePath());
}

// The player's settings: one line when they cannot be kept.
void ChooseSettings(const CContentPlace& content) {
    std::string notice;
    UseSettingsPlace(PrepareSettingsPlace(content, std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"), &notice));
    if (!notice.empty()) std::fprintf(stderr, "%s\n", notice.c_str());
}

// The display went away under the game: what a close keeps is kept, one
// line says why the game ends, and the process ends here. Returning would run
// the destructors, which close windows through the dead connection, and
// other threads are still running; _exit ends them all at once.
[[noreturn]] void EndWithoutDisplay(CMainWindow& app) {
    app.KeepStateWithoutDisplay();
    std::fprintf(stderr, "quellaret: display connection lost\n");
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(EXIT_DISPLAY_LOST);
}

// The display went away in the middle of a window procedure (while the
// window is made, shown or closed): nothing of the game can be trusted to be
// whole there, so the settings stay as they were; the recording lacks only
// its END line (it replays as a cut-short one).
[[noreturn]] void EndAtOnceWithoutDisplay() {
    static const char line[] = "quellaret: display connection lost\n";
    (void)!write(STDERR_FILENO, line, sizeof line - 1);
    _exit(EXIT_DISPLAY_LOST);
}

int RunGame(CCommandLine options, std::unique_ptr<CReplayPlayer> replay) {
    platform::window::SetDisplayLostExit(&EndAtOnceWithoutDisplay);
    platform::window::CSession session;
    if (!session.IsOpen()) {
        ReportNoDisplay();
        return EXIT_CANNOT_START;
    }
    std::unique_ptr<CReplayWriter> recorder;
    if (!options.m_recordFile.empty()) {
        // The seed goes into the file, so it is chosen here.
        if (!options.m_seed) options.m_seed = CGameWorld::ClockSeed();
        recorder = std::make_unique<CReplayWriter>();
        std::string problem;
        if (!recorder->Open(options.m_recordFile, *options.m_seed, &problem)) {
            std::fprintf(stderr, "quellaret: %s\n", problem.c_str());
            return EXIT_CANNOT_START;
        }
    }
    // The files the user named are open; the game moves to its content and
    // the player's settings (only a game that starts makes their folder).
    ChooseSettings(EnterGameContent());
    auto app = std::make_unique<CMainWindow>();
    app->SetCommandLine(options);
    app->SetReplay(std::move(replay));
    app->SetRecorder(std::move(recorder));
    if (!app->Initialize()) {
        std::fprintf(stderr, "quellaret: cannot create the main window\n");
        return EXIT_CANNOT_START;
    }
    platform::window::RunMessageLoop();
    // Also when the loss came during the close itself.
    if (platform::window::DisplayLost()) EndWithoutDisplay(*app);
    return EXIT_CLOSED;
}

}  // namespace

int main(int argc, char** argv) {
    platform::heap::ReturnLargeBlocksToSystem();
    CCommandLine options;
    std::string problem;
    if (!ParseCommandLine(argc, argv, &options, &problem)) {
        std::fprintf(stderr, "quellaret: %s (quellaret --help lists the options)\n", problem.c_str());
        return EXIT_WRONG_COMMAND_LINE;
    }
    if (options.m_help) {
        std::fputs(CommandLineHelpText(), stdout);
        return EXIT_SHOWN_AND_DONE;
    }
    if (options.m_version) {
        std::fputs(VersionText(), stdout);
        return EXIT_SHOWN_AND_DONE;
    }
    // Ctrl+C, SIGTERM and SIGHUP end the game as its close button does.
    platform::quit_signals::CatchQuitSignals();
    std::unique_ptr<CReplayPlayer> replay;
    if (!options.m_replayFile.empty()) {
        CReplay recorded;
        if (!ReadReplayFile(options.m_replayFile, &recorded, &problem)) {
            std::fprintf(stderr, "quellaret: %s\n", problem.c_str());
            return EXIT_CANNOT_START;
        }
        if (!recorded.m_hasEnd)
            std::fprintf(stderr, "quellaret: %s has no END line (the recording was cut short); it plays up to its last key\n",
                         options.m_replayFile.c_str());
        if (options.m_headless) {
            EnterGameContent();
            return RunHeadless(recorded);
        }
        replay = std::make_unique<CReplayPlayer>(std::move(recorded));
    }
    return RunGame(options, std::move(replay));
}
