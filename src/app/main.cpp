// The entry point: opens the window system, builds the application object
// and runs the message loop until the program is closed. It takes no command
// line and always returns 1, as the program always has.
#include "app/CMainWindow.h"

#include "platform/window.h"

#include <cstdio>
#include <memory>

int main() {
    platform::window::CSession session;
    if (!session.IsOpen()) {
        std::fprintf(stderr, "quellaret: cannot open the display\n");
        return 1;
    }
    auto app = std::make_unique<CMainWindow>();
    if (!app->Initialize()) {
        std::fprintf(stderr, "quellaret: cannot create the main window\n");
        return 1;
    }
    platform::window::RunMessageLoop();
    return 1;
}
