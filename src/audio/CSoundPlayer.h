// CSoundPlayer: what the WAV and MP3 players share, and the frame of their
// streaming workers.
//
// A player streams one sound file into its sound buffer, used as a looping
// ring. Its worker thread, started by the first Play, wakes every 300 ms, and
// at once when Play or Stop changes the state, and acts on m_state:
// - closed: the worker ends.
// - starting: the ring is filled from its start and played from position 0,
//   and the state becomes playing. This is the first start and every restart.
// - playing: the ring is topped up: from the worker's write position W up to
//   a 32nd of the ring short of the play cursor, so that a worker that wakes
//   late still finds most of a ring queued. At the end of the data the
//   end-of-sound listener hears of it; a looping sound goes on from its
//   restart offset in the same refill, so passes join without a gap;
//   otherwise the state becomes stopped.
//   Each kind gives its audio through Produce (the next bytes in the ring's
//   format, fewer than asked only at the end of the data) and Rewind (back
//   to the start of the data for a new pass).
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

#include "platform/base/fs.h"
#include "platform/sound/sound.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace audio {

// Playback states (m_state).
constexpr std::int32_t STATE_CLOSED = 0;
constexpr std::int32_t STATE_STARTING = 1;
constexpr std::int32_t STATE_PLAYING = 3;
constexpr std::int32_t STATE_STOPPED = 4;

// The end-of-sound listener, given to the manager at set-up: called with the
// sound id at the end of each pass of a sound. It runs on that sound's worker
// thread while the worker holds the sound's stream, so it must return quickly
// and must not call back into the manager; a listener that has work to do
// hands the id on (a queue, a posted message). An empty listener hears nothing.
using SoundEndListener = std::function<void(std::int32_t id)>;

constexpr std::chrono::milliseconds WORKER_PERIOD{300};

// A sound of a few samples that loops would end its pass thousands of times
// in one refill; the owner hears of a bounded number of them.
constexpr int MAX_NOTIFIED_PASSES_PER_FILL = 16;

// Volume 0.0..1.0 in hundredths of a decibel: 0.0 is silence (-10000), any
// other value v is ln(v) x 1500 truncated towards zero (0.5 gives -1039).
// Values outside the range are clamped first.
std::int32_t VolumeToHundredthsOfDecibel(double volume);

}  // namespace audio

class CSoundPlayer {
public:
    std::int32_t m_id = 0;
    audio::SoundEndListener m_onEnd;  // copied from the manager at load
    platform::fs::CFile m_file;
    std::unique_ptr<platform::sound::CBuffer> m_buffer;
    std::thread m_worker;
    std::atomic<std::int32_t> m_state{audio::STATE_CLOSED};
    std::atomic<std::uint8_t> m_loop{1};
    std::atomic<double> m_volume{0.5};
    // The least audio queued ahead of the cursor that a refill has found, in
    // bytes (-1 before the first refill): how close the worker came to an
    // underrun. Written by the worker, read by anyone.
    std::atomic<std::int64_t> m_lowestQueued{-1};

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

    // The worker loop.
    template <class TPlayer> static void RunWorker(TPlayer* player);

    // Fills the ring from its start and plays it from position 0.
    template <class TPlayer> void StartStream(TPlayer* player);
    // Tops the ring up after what the cursor has played since the last look.
    template <class TPlayer> void RefillStream(TPlayer* player);
    // Writes the next audio up to a 32nd of the ring short of the cursor.
    // True when the data ended without a loop.
    template <class TPlayer> bool TopUp(TPlayer* player);
    // Fills [dest, dest + bytes) with the next audio, going on from the start
    // of the data at the end of a looping sound's pass. Returns the bytes
    // filled, fewer than asked when the data ended without a loop.
    template <class TPlayer> std::uint32_t FillFromSource(TPlayer* player, std::uint8_t* dest, std::uint32_t bytes);
    // The bytes queued ahead of the cursor, less what it played since the last look.
    void CountPlayed();

    // Tells the end-of-sound listener, if there is one.
    void NotifyEnd();
    // The data ended and the sound does not loop: the ring from `end` on is
    // cleared up to the play cursor, what lies before `end` plays out, and the
    // state becomes stopped.
    void FinishPass(std::uint32_t end);
    // The stopped state's work at each wake-up.
    void KeepSilent();
    // Zero-fills [offset, offset + bytes) of the ring, wrapping at its end.
    void Silence(std::uint32_t offset, std::uint32_t bytes);
    // Zero-fills a locked region from byte `from` of it on.
    void SilenceLocked(const platform::sound::CLockedRegion& region, std::uint32_t from);
    // Bytes from the cursor up to `end`, around the ring.
    std::uint32_t DistanceFromCursor(std::uint32_t end) const;
    // Moves the state from starting to playing unless a caller changed it.
    void MarkPlaying();

    std::mutex m_streamMutex;
    std::uint64_t m_passBytes = 0;  // audio bytes of the current pass; a pass without any does not loop
    std::uint32_t m_writePos = 0;   // W: where the next audio goes in the ring
    std::int64_t m_queued = 0;      // bytes written ahead of the cursor
    std::uint32_t m_lastCursor = 0; // the cursor at the last look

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
        } else if (state == audio::STATE_STARTING) {
            player->m_draining = false;
            player->m_silenceAll = false;
            player->StartStream(player);
        } else {
            player->RefillStream(player);
        }
    }
}

template <class TPlayer> void CSoundPlayer::StartStream(TPlayer* player) {
    m_writePos = 0;
    m_queued = 0;
    m_lastCursor = 0;
    bool finished = TopUp(player);
    m_buffer->SetPosition(0);
    m_buffer->Play(true);
    MarkPlaying();
    if (finished) FinishPass(m_writePos);
}

template <class TPlayer> void CSoundPlayer::RefillStream(TPlayer* player) {
    CountPlayed();
    if (TopUp(player)) FinishPass(m_writePos);
}

template <class TPlayer> bool CSoundPlayer::TopUp(TPlayer* player) {
    const std::uint32_t size = m_buffer->Size(), block = m_buffer->Format().m_blockAlign;
    const std::int64_t room = static_cast<std::int64_t>(size - std::max(size / 32 / block, 1u) * block) - m_queued;
    if (room < block) return false;
    platform::sound::CLockedRegion region;
    if (!m_buffer->Lock(m_writePos, static_cast<std::uint32_t>(room), &region)) return false;  // again at the next wake-up
    std::uint32_t written = FillFromSource(player, region.m_first, region.m_firstBytes);
    if (written == region.m_firstBytes && region.m_second)
        written += FillFromSource(player, region.m_second, region.m_secondBytes);
    const bool finished = written < room;
    if (finished) SilenceLocked(region, written);  // nothing more to play there
    m_buffer->Unlock();
    m_writePos = (m_writePos + written) % size;
    m_queued += written;
    return finished;
}

template <class TPlayer>
std::uint32_t CSoundPlayer::FillFromSource(TPlayer* player, std::uint8_t* dest, std::uint32_t bytes) {
    std::uint32_t filled = 0;
    int passes = 0;
    while (filled < bytes) {
        std::uint32_t produced = player->Produce(dest + filled, bytes - filled);
        filled += produced;
        m_passBytes += produced;
        if (filled == bytes) break;
        // A short fill is the end of the data. The owner hears of it now, and
        // a looping sound goes on with its next pass in the same refill, so
        // that passes join without a gap or a stale part of the ring.
        if (++passes <= audio::MAX_NOTIFIED_PASSES_PER_FILL) NotifyEnd();
        bool loops = m_loop.load() == 1 && m_passBytes > 0;
        m_passBytes = 0;
        if (!loops || !player->Rewind()) break;
    }
    return filled;
}
