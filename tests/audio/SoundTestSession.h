// What the sound tests share: the disk audio driver writing to a file of the
// test's scratch directory, an end-of-sound listener that records the ids it
// hears (from the workers' threads), and waiting while the sounds play.
#pragma once

#include "TempDir.h"
#include "ToneFixtures.h"
#include "audio/CMp3Player.h"
#include "audio/CSoundManager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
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
        setenv("SDL_AUDIODRIVER", "disk", 1);
        m_output = (m_dir / "output.raw").string();
        setenv("SDL_DISKAUDIOFILE", m_output.c_str(), 1);
        std::lock_guard<std::mutex> lock(s_endsMutex);
        s_ends.clear();
    }
    ~CSoundTestSession() {
        m_manager.reset();
        unsetenv("SDL_DISKAUDIOFILE");
        unsetenv("SDL_AUDIODRIVER");
    }

    // The manager, initialised with the recording listener.
    CSoundManager& Manager() {
        if (!m_manager) {
            m_manager = std::make_unique<CSoundManager>();
            EXPECT_TRUE(m_manager->Init(&CSoundTestSession::RecordEnd));
        }
        return *m_manager;
    }
    // Writes a sound file into the scratch directory and gives its path.
    std::u16string File(const std::string& name, const std::string& bytes) { return m_dir.Write(name, bytes).u16string(); }
    // Lets the sounds play for the given time.
    void Run(std::chrono::milliseconds duration) { std::this_thread::sleep_for(duration); }
    // Closes the manager (and the device) and reads everything it played.
    std::vector<std::int16_t> Finish() {
        m_manager.reset();
        return tone::ReadOutput(m_output);
    }
    // Ends of passes heard so far for a sound id.
    static int Notifications(std::int32_t id) {
        std::lock_guard<std::mutex> lock(s_endsMutex);
        int count = 0;
        for (std::int32_t heard : s_ends) count += heard == id;
        return count;
    }

private:
    static void RecordEnd(std::int32_t id) {
        std::lock_guard<std::mutex> lock(s_endsMutex);
        s_ends.push_back(id);
    }

    CTempDir m_dir;
    std::string m_output;
    std::unique_ptr<CSoundManager> m_manager;
    static inline std::mutex s_endsMutex;
    static inline std::vector<std::int32_t> s_ends;
};
