// CSoundPlayer: what the WAV and MP3 players share, and the frame of their
// streaming workers.
//
// A player streams one sound file into its sound buffer, used as a looping
// ring. Its worker thread, started by the first Play, wakes every 300 ms, and
// at once when Play or Stop changes the state, and acts on m_state:
// - closed: the worker ends.
// - starting: the ring is filled from its start and played from position 0,
//   and the state becomes playing. This is the first start and every restart.
// - playing: the part of the ring already played is refilled (each kind has
//   its own rule). At the end of the data the owner window gets the
//   end-of-sound command; a looping sound goes on from its restart offset in
//   the same refill, so passes join without a gap; otherwise the state
//   becomes stopped.
// - stopped: the ring is kept silent. After a natural end the part still to
//   be played is left to play out first; after Stop everything falls silent.
//   Once silent, the buffer stops playing: a ring of silence that nobody
//   refills is no stream the mixer should count underruns of.
//
// Workers ask for a raised thread priority, so that a busy CPU delays their
// refills as little as it can.
//
// Callers (the sound manager, on the start-up thread and the frame tick)
// write m_state and m_loop, atomic words. Moving the file and resetting the
// decoder for a restart, and every worker step, happen under m_streamMutex,
// so caller and worker never use the file at the same time.
#pragma once

#include "platform/fs.h"
#include "platform/sound.h"
#include "platform/window.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

namespace audio {

// Playback states (m_state).
constexpr std::int32_t STATE_CLOSED = 0;
constexpr std::int32_t STATE_STARTING = 1;
constexpr std::int32_t STATE_PLAYING = 3;
constexpr std::int32_t STATE_STOPPED = 4;

// The command sent to the owner window at the end of each pass of a sound;
// the sound id is its parameter.
constexpr std::uint64_t SOUND_END_COMMAND = 10050;

constexpr std::chrono::milliseconds WORKER_PERIOD{300};

// Volume 0.0..1.0 in hundredths of a decibel: 0.0 is silence (-10000), any
// other value v is ln(v) x 1500 truncated towards zero (0.5 gives -1039).
// Values outside the range are clamped first.
std::int32_t VolumeToHundredthsOfDecibel(double volume);

}  // namespace audio

class CSoundPlayer {
public:
    std::int32_t m_id = 0;
    platform::window::Handle m_owner = platform::window::NO_WINDOW;
    platform::fs::CFile m_file;
    std::unique_ptr<platform::sound::CBuffer> m_buffer;
    std::thread m_worker;
    std::atomic<std::int32_t> m_state{audio::STATE_CLOSED};
    std::atomic<std::uint8_t> m_loop{1};
    std::atomic<double> m_volume{0.5};

    CSoundPlayer(const CSoundPlayer&) = delete;
    CSoundPlayer& operator=(const CSoundPlayer&) = delete;

    // Clamps and stores the volume, and applies it to the buffer when there is one.
    void SetVolume(double volume);
    // Stop of the manager: a playing or stopped sound becomes stopped and
    // falls silent at once. A sound that is still starting is left alone.
    void Stop();
    // Makes the worker act now instead of at its next wake-up.
    void Wake();
    // Closes the state, wakes the worker and waits for it to end.
    void Close();

    // Starts the worker of a player of the given kind; the state must be starting.
    template <class TPlayer> static void StartWorker(TPlayer* player);
    // Play of a stopped sound: the file back to the start of the data, the
    // play position to 0, and the state starting.
    template <class TPlayer> static void Restart(TPlayer* player);

protected:
    CSoundPlayer() = default;
    ~CSoundPlayer();

    // The worker loop; Step is the kind's refill for the starting and playing states.
    template <class TPlayer> static void RunWorker(TPlayer* player);

    // Sends the end-of-sound command to the owner window.
    void NotifyEnd();
    // The data ended and the sound does not loop: the ring from `end` on is
    // cleared up to the play cursor, what lies before `end` plays out, and the
    // state becomes stopped.
    void FinishPass(std::uint32_t end);
    // The stopped state's work at each wake-up.
    void KeepSilent();
    // Zero-fills [offset, offset + bytes) of the ring, wrapping at its end.
    void Silence(std::uint32_t offset, std::uint32_t bytes);
    // Bytes from the cursor up to `end`, around the ring.
    std::uint32_t DistanceFromCursor(std::uint32_t end) const;
    // Moves the state from starting to playing unless a caller changed it.
    void MarkPlaying();

    std::mutex m_streamMutex;
    std::uint64_t m_passBytes = 0;  // audio bytes of the current pass; a pass without any does not loop

private:
    bool WaitForWake();

    std::mutex m_wakeMutex;
    std::condition_variable m_wakeSignal;
    bool m_wakeRequested = false;
    std::atomic<bool> m_silenceAll{false};
    // After a natural end: the part [cursor, m_drainEnd) still plays.
    bool m_draining = false;
    std::uint32_t m_drainEnd = 0;
    std::uint32_t m_drainRemaining = 0;
};

template <class TPlayer> void CSoundPlayer::StartWorker(TPlayer* player) {
    player->Wake();
    player->m_worker = std::thread(&CSoundPlayer::RunWorker<TPlayer>, player);
}

template <class TPlayer> void CSoundPlayer::Restart(TPlayer* player) {
    std::lock_guard<std::mutex> lock(player->m_streamMutex);
    // Halted until the worker has filled it from the start again.
    player->m_buffer->Stop();
    player->m_buffer->SetPosition(0);
    player->Rewind();
    player->m_passBytes = 0;
    player->m_state = audio::STATE_STARTING;
    player->Wake();
}

template <class TPlayer> void CSoundPlayer::RunWorker(TPlayer* player) {
    platform::sound::RaiseStreamingThreadPriority();
    while (true) {
        player->WaitForWake();
        if (player->m_state.load() == audio::STATE_CLOSED) return;
        std::lock_guard<std::mutex> lock(player->m_streamMutex);
        std::int32_t state = player->m_state.load();
        if (state == audio::STATE_CLOSED) return;
        if (state == audio::STATE_STOPPED) {
            player->KeepSilent();
            player->ClearScratch();
        } else if (state == audio::STATE_STARTING) {
            player->m_draining = false;
            player->m_silenceAll = false;
            player->Start();
        } else {
            player->Refill();
        }
    }
}
