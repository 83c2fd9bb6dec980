// The entry point: reads the command line, opens the window system, builds
// the application object and runs the message loop until the program is
// closed. With no options the game runs as it always has and returns 1 when
// its window is closed; the exit statuses are listed in app/CommandLine.h.
#include "app/CMainWindow.h"
#include "app/CommandLine.h"

#include "platform/window.h"

#include <cstdio>
#include <cstdlib>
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

int RunGame(const CCommandLine& options) {
    platform::window::CSession session;
    if (!session.IsOpen()) {
        ReportNoDisplay();
        return EXIT_CANNOT_START;
    }
    auto app = std::make_unique<CMainWindow>();
    g_app = app.get();
    app->m_commandLine = options;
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
    return RunGame(options);
}
