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

#include "platform/base/program_path.h"
#include "platform/window/window.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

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

// --replay FILE --headless: the digest on standard output.
int RunHeadless(const CReplay& replay) {
    std::string digest, problem;
    if (!RunHeadlessReplay(replay, &digest, &problem)) {
        std::fprintf(stderr, "quellaret: %s\n", problem.c_str());
        return EXIT_CANNOT_START;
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

int RunGame(CCommandLine options, std::unique_ptr<CReplayPlayer> replay) {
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
    return EXIT_CLOSED;
}

}  // namespace

int main(int argc, char** argv) {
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
