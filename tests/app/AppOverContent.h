// CAppOverContent: the whole program in-process over the generated content,
// under SDL's dummy video and audio drivers — what the play-tests of the app
// start from. The start directory is the run directory itself, or a scratch
// copy of its model/ and shader/ folders for tests that change model files.
// Ends (view, timer, session) when the object goes; config.ini is not written.
#pragma once

#include "TempDir.h"

#include "app/CMainWindow.h"
#include "game/CModelRegistry.h"
#include "platform/base/fs.h"
#include "platform/window/window.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

class CAppOverContent {
public:
    static std::filesystem::path RunDir() { return QR_RUN_DIR; }
    static bool HasContent() { return std::filesystem::exists(RunDir() / "model" / "mabu.mdl"); }

    // Copies the content the game needs to start into dir.
    static void CopyContent(const std::filesystem::path& dir) {
        for (const char* folder : {"model", "shader"})
            std::filesystem::copy(RunDir() / folder, dir / folder, std::filesystem::copy_options::recursive);
    }

    CAppOverContent() = default;
    CAppOverContent(const CAppOverContent&) = delete;
    CAppOverContent& operator=(const CAppOverContent&) = delete;
    ~CAppOverContent() {
        m_app.reset();
        m_session.reset();
        if (!m_saved.empty()) platform::fs::SetCurrentDir(m_saved);
    }

    // Starts the program in startDir with these options; false (with a test
    // failure) when it cannot.
    bool Start(const std::filesystem::path& startDir, const CCommandLine& options = {}) {
        return StartWith(startDir, options, nullptr, nullptr);
    }
    // As the entry point does for --replay and --record.
    bool StartWith(const std::filesystem::path& startDir, const CCommandLine& options, std::unique_ptr<CReplayPlayer> replay,
                   std::unique_ptr<CReplayWriter> recorder) {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        m_saved = platform::fs::GetCurrentDir();
        if (!platform::fs::SetCurrentDir(startDir.u16string())) return false;
        m_session = std::make_unique<platform::window::CSession>();
        m_app = std::make_unique<CMainWindow>();
        m_app->SetCommandLine(options);
        m_app->SetReplay(std::move(replay));
        m_app->SetRecorder(std::move(recorder));
        bool started = m_app->Initialize();
        EXPECT_TRUE(started);
        return started;
    }

    CMainWindow& App() { return *m_app; }
    CModelRegistry& Registry() { return *m_app->View()->Registry(); }
    std::mutex& SceneLock() { return m_app->View()->SceneLock(); }

    // Runs the message loop until done() holds (asked under the scene lock) or
    // the limit passes; whether it held.
    bool PumpUntil(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(30)) {
        auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            platform::window::PumpMessages();
            {
                std::lock_guard<std::mutex> lock(SceneLock());
                if (done()) return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    void PumpFor(std::chrono::milliseconds duration) {
        auto end = std::chrono::steady_clock::now() + duration;
        while (std::chrono::steady_clock::now() < end) {
            platform::window::PumpMessages();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

private:
    std::u16string m_saved;
    std::unique_ptr<platform::window::CSession> m_session;
    std::unique_ptr<CMainWindow> m_app;
};
