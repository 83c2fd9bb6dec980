/*
 * Holds the work shared by both player kinds: turning a volume into hundredths of a decibel, the
 * state moves made by callers (Stop) and by the worker (FinishPass, KeepSilent, MarkPlaying), the
 * wake signal, and ring helpers that measure from the play cursor and zero-fill. Stop only sets
 * m_silenceAll and wakes the worker; KeepSilent consumes that request on the worker thread.
 */
#include "audio/CSoundPlayer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace audio;

std::int32_t audio::VolumeToHundredthsOfDecibel(double volume) {
    if (!(volume > 0.0)) return platform::sound::VOLUME_SILENT;  // 0, negatives and NaN
    volume = std::min(volume, 1.0);
    // 0.5 gives ln 0.5 x 1500 = -1039.7, truncated to -1039; 1.0 gives 0. Small volumes such as
    // 0.001 (-10361) are raised to VOLUME_SILENT.
    double value = std::trunc(std::log(volume) * 1500.0);
    return static_cast<std::int32_t>(std::max(value, static_cast<double>(platform::sound::VOLUME_SILENT)));
}

CSoundPlayer::~CSoundPlayer() { Close(); }

void CSoundPlayer::SetVolume(double volume) {
    // std::clamp does not remove NaN, so it becomes 0 first.
    if (std::isnan(volume)) volume = 0.0;
    volume = std::clamp(volume, 0.0, 1.0);
    m_volume = volume;
    if (m_buffer) m_buffer->SetVolume(VolumeToHundredthsOfDecibel(volume));
}

void CSoundPlayer::Stop() {
    if (!m_buffer) return;
    std::int32_t expected = STATE_PLAYING;
    // When the state is already stopped, the failed exchange leaves expected at STATE_STOPPED, so
    // a natural end that is still playing out is cut short. Starting and closed sounds are left
    // alone.
    if (m_state.compare_exchange_strong(expected, STATE_STOPPED) || expected == STATE_STOPPED) {
        m_silenceAll = true;
        Wake();
    }
}

void CSoundPlayer::Wake() {
    {
        std::lock_guard<std::mutex> lock(m_wakeMutex);
        // Because the flag is set under the mutex, a wake that comes before the worker waits is
        // not lost.
        m_wakeRequested = true;
    }
    m_wakeSignal.notify_one();
}

void CSoundPlayer::Close() {
    // The state is closed before the wake so that the worker sees it and returns. A second Close,
    // from the derived and then the base destructor, finds no joinable worker.
    m_state = STATE_CLOSED;
    Wake();
    if (m_worker.joinable()) m_worker.join();
}

bool CSoundPlayer::WaitForWake() {
    std::unique_lock<std::mutex> lock(m_wakeMutex);
    bool woken = m_wakeSignal.wait_for(lock, WORKER_PERIOD, [this] { return m_wakeRequested; });
    // Cleared either way; a Wake during a step sets it again and ends the next wait at once.
    m_wakeRequested = false;
    return woken;
}

void CSoundPlayer::NotifyEnd() {
    if (m_owner == platform::window::NO_WINDOW) return;
    platform::window::CMessage message;
    message.m_kind = platform::window::MessageKind::Command;
    message.m_command = SOUND_END_COMMAND;
    message.m_param = m_id;
    platform::window::PostMessage(m_owner, message);
}

std::uint32_t CSoundPlayer::DistanceFromCursor(std::uint32_t end) const {
    std::uint32_t size = m_buffer->Size();
    std::uint32_t cursor = m_buffer->GetPosition();
    // With a ring of 1000, cursor 900 and end 100: 1000 - 900 + 100 = 200. An end at the cursor
    // gives 0.
    return end >= cursor ? end - cursor : size - cursor + end;
}

void CSoundPlayer::Silence(std::uint32_t offset, std::uint32_t bytes) {
    platform::sound::CLockedRegion region;
    if (bytes == 0 || !m_buffer->Lock(offset % m_buffer->Size(), bytes, &region)) return;
    // Unsigned 8-bit samples are silent at 0x80; wider integer and float samples are silent at 0.
    std::uint8_t zero = m_buffer->Format().m_bitsPerSample == 8 ? 0x80 : 0;
    std::memset(region.m_first, zero, region.m_firstBytes);
    if (region.m_second) std::memset(region.m_second, zero, region.m_secondBytes);
    m_buffer->Unlock();
}

void CSoundPlayer::FinishPass(std::uint32_t end) {
    end %= m_buffer->Size();
    m_drainEnd = end;
    // With a ring of 1000, cursor 200 and end 700, 500 bytes remain and 700..999 and 0..199 are
    // cleared. A buffer that is not playing drains nothing, so the next KeepSilent silences all.
    m_drainRemaining = m_buffer->IsPlaying() ? DistanceFromCursor(end) : 0;
    m_draining = m_drainRemaining > 0;
    // What follows the last data up to the cursor was played before; clear
    // it now so that it is not heard again while the rest plays out.
    if (m_draining) Silence(end, m_buffer->Size() - m_drainRemaining);
    std::int32_t expected = STATE_PLAYING;
    if (!m_state.compare_exchange_strong(expected, STATE_STOPPED)) {
        expected = STATE_STARTING;
        // Both playing and starting end as stopped; closed is kept.
        m_state.compare_exchange_strong(expected, STATE_STOPPED);
    }
}

void CSoundPlayer::KeepSilent() {
    if (m_silenceAll.exchange(false)) m_draining = false;
    if (m_draining && m_buffer->IsPlaying()) {
        std::uint32_t remaining = DistanceFromCursor(m_drainEnd);
        // The distance shrinks while the rest plays; once the cursor has
        // passed the end it jumps up again.
        if (remaining > 0 && remaining <= m_drainRemaining) {
            m_drainRemaining = remaining;
            Silence(m_drainEnd, m_buffer->Size() - remaining);
            return;
        }
    }
    m_draining = false;
    Silence(0, m_buffer->Size());
    m_buffer->Stop();
}

// The exchange keeps a Stop or Close made during the fill from being overwritten.
void CSoundPlayer::MarkPlaying() {
    std::int32_t expected = STATE_STARTING;
    m_state.compare_exchange_strong(expected, STATE_PLAYING);
}
