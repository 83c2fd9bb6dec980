// What the sound tests share: the disk audio driver writing to a file of the
// test's scratch directory, a window (dummy video driver) that records the
// end-of-sound commands it receives, and waiting while messages are pumped.
#pragma once

#include "TempDir.h"
#include "ToneFixtures.h"
#include "audio/CMp3Player.h"
#include "audio/CSoundManager.h"
#include "platform/window.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// One pass of an MP3 player's data: Decode in the worker's chunks of 16
// frames until it gives nothing more.
inline std::vector<std::int16_t> DecodePass(CMp3Player& player) {
    std::vector<std::int16_t> pcm;
    std::vector<std::uint8_t> chunk(16 * player.m_unitBytes);
    for (;;) {
        std::uint32_t produced = player.Decode(chunk.data(), static_cast<std::uint32_t>(chunk.size()));
        if (produced == 0) break;
        const auto* samples = reinterpret_cast<const std::int16_t*>(chunk.data());
        pcm.insert(pcm.end(), samples, samples + produced / 2);
    }
    return pcm;
}

class CSoundTestSession {
public:
    CSoundTestSession() {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "disk", 1);
        m_output = (m_dir / "output.raw").string();
        setenv("SDL_DISKAUDIOFILE", m_output.c_str(), 1);
        m_session = std::make_unique<platform::window::CSession>();
        platform::window::CTopLevelDesc desc;
        desc.m_title = u"owner";
        desc.m_rect = platform::gdi::CRect{0, 0, 64, 64};
        desc.m_proc = &CSoundTestSession::OwnerProc;
        m_owner = platform::window::CreateTopLevel(desc);
        s_commands.clear();
    }
    ~CSoundTestSession() {
        m_manager.reset();
        if (m_owner != platform::window::NO_WINDOW) platform::window::DestroyWindow(m_owner);
        unsetenv("SDL_DISKAUDIOFILE");
        unsetenv("SDL_AUDIODRIVER");
    }

    // The manager, initialised with the owner window.
    CSoundManager& Manager() {
        if (!m_manager) {
            m_manager = std::make_unique<CSoundManager>();
            EXPECT_TRUE(m_manager->Init(m_owner));
        }
        return *m_manager;
    }
    // Writes a sound file into the scratch directory and gives its path.
    std::u16string File(const std::string& name, const std::string& bytes) { return m_dir.Write(name, bytes).u16string(); }
    // Pumps the owner's messages for the given time.
    void Run(std::chrono::milliseconds duration) {
        auto end = std::chrono::steady_clock::now() + duration;
        while (std::chrono::steady_clock::now() < end) {
            platform::window::PumpMessages();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    // Closes the manager (and the device) and reads everything it played.
    std::vector<std::int16_t> Finish() {
        m_manager.reset();
        platform::window::PumpMessages();
        return tone::ReadOutput(m_output);
    }
    // End-of-sound commands received so far for a sound id.
    static int Notifications(std::int64_t id) {
        int count = 0;
        for (std::int64_t received : s_commands) count += received == id;
        return count;
    }

private:
    static void OwnerProc(platform::window::Handle, const platform::window::CMessage& message) {
        if (message.m_kind == platform::window::MessageKind::Command && message.m_command == audio::SOUND_END_COMMAND)
            s_commands.push_back(message.m_param);
    }

    CTempDir m_dir;
    std::string m_output;
    std::unique_ptr<platform::window::CSession> m_session;
    platform::window::Handle m_owner = platform::window::NO_WINDOW;
    std::unique_ptr<CSoundManager> m_manager;
    static inline std::vector<std::int64_t> s_commands;
};
