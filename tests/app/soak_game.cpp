// The game as scripts/soak runs it: the program's own start (the content and
// the settings of the start directory, the main window, the message loop),
// plus what an outside driver cannot give under a virtual X server:
//   - a virtual game controller, plugged in at start, whose d-pad, stick and
//     south button change at random every 0.2 to 1 s (the keyboard is driven
//     from outside, with xdotool);
//   - maximise and restore through the title-bar button's action, at 20 s and
//     40 s, then every QR_SOAK_MAXIMIZE_SECONDS (default 150).
// At the end it prints the sound device's underruns ("soak: audio underruns
// N") and exits as the game does: 1 after the close.
//
//   quellaret_soak SEED
#include "app/CMainWindow.h"
#include "app/ContentLocation.h"
#include "app/SettingsLocation.h"
#include "platform/base/quit_signals.h"
#include "platform/sound/sound.h"
#include "platform/window/input.h"
#include "platform/window/window.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <thread>

namespace input = platform::window::input;
using Clock = std::chrono::steady_clock;

namespace {

// One random change of the pad: a d-pad direction or the south button
// pressed or let go, or the stick moved anywhere (dead zone included).
void ChangePad(input::PadId pad, std::mt19937& random) {
    static const input::PadButton BUTTONS[] = {input::PadButton::South, input::PadButton::DpadUp, input::PadButton::DpadDown,
                                              input::PadButton::DpadLeft, input::PadButton::DpadRight};
    if (random() % 3 == 0) {
        input::PadAxis axis = random() % 2 ? input::PadAxis::LeftX : input::PadAxis::LeftY;
        input::SetPadAxis(pad, axis, static_cast<std::int16_t>(static_cast<int>(random() % 65536) - 32768));
    } else {
        input::SetPadButton(pad, BUTTONS[random() % 5], random() % 2 == 0);
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::uint32_t seed = argc > 1 ? static_cast<std::uint32_t>(std::strtoul(argv[1], nullptr, 10)) : 1;
    int maximizeSeconds = std::getenv("QR_SOAK_MAXIMIZE_SECONDS") ? std::atoi(std::getenv("QR_SOAK_MAXIMIZE_SECONDS")) : 150;
    platform::quit_signals::CatchQuitSignals();
    platform::window::CSession session;
    if (!session.IsOpen()) {
        std::fprintf(stderr, "soak: no display\n");
        return 3;
    }
    std::error_code error;
    std::string notice;
    UseSettingsPlace(PrepareSettingsPlace(EnterContent(std::filesystem::current_path(error), argv[0]), nullptr, nullptr, &notice));
    auto app = std::make_unique<CMainWindow>();
    CCommandLine options;
    options.m_seed = seed;
    // The stats lines on stdout say the render size, by which the soak
    // tells the memory of each size of the targets apart.
    options.m_stats = true;
    app->SetCommandLine(options);
    if (!app->Initialize()) {
        std::fprintf(stderr, "soak: cannot create the main window\n");
        return 3;
    }
    input::PadId pad = input::AttachVirtualPad();
    std::mt19937 random(seed);
    const Clock::time_point start = Clock::now();
    Clock::time_point nextPad = start, nextSize = start + std::chrono::seconds(20);
    int sizeChanges = 0, padChanges = 0;
    std::optional<std::int32_t> exitCode;
    while (!(exitCode = platform::window::PumpMessages())) {
        Clock::time_point now = Clock::now();
        if (pad != input::NO_PAD && now >= nextPad) {
            ChangePad(pad, random);
            ++padChanges;
            nextPad = now + std::chrono::milliseconds(200 + random() % 800);
        }
        if (now >= nextSize) {
            app->ToggleMaximized();
            ++sizeChanges;
            nextSize = now + std::chrono::seconds(sizeChanges == 1 ? 20 : maximizeSeconds);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (pad != input::NO_PAD) input::DetachVirtualPad(pad);
    std::fprintf(stderr, "soak: pad changes %d, maximise/restore %d, audio underruns %llu\n", padChanges, sizeChanges,
                 static_cast<unsigned long long>(platform::sound::UnderrunCount()));
    if (platform::window::DisplayLost()) return 3;
    app.reset();
    return *exitCode;
}
