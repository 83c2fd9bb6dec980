// platform::sound: the sound device and its sound buffers, on SDL2 audio.
//
// The device plays one stream of 44100 Hz, stereo, signed 16-bit samples.
// Everything it plays comes from sound buffers, which the mixer adds up:
// - A sound buffer is a ring of PCM bytes in its own format (8-, 16-, 24- or
//   32-bit integers or 32-bit floats, mono or stereo, 8000..192000 Hz) with a
//   play cursor that the mixer advances while the buffer plays; the mixer
//   converts every format to the device's. Played looping, the cursor wraps at the
//   end; played once, the buffer stops by itself at its end and the cursor
//   goes back to 0.
// - Its owner writes into it between Lock and Unlock. A locked region that
//   runs past the end of the ring comes back in two pieces, the tail and the
//   head. What is written reaches the mixer at Unlock, at once, so the mixer
//   never waits for a writer that decodes or reads a file while locked.
// - Its volume is in hundredths of a decibel, from VOLUME_SILENT (-10000,
//   nothing is heard) to VOLUME_FULL (0, the samples as they are).
// - A buffer is a stream: each part of the ring is to be written again before
//   the cursor comes round to it. When the cursor reaches a part that has not
//   been written since it last played, its owner fell behind and the mixer
//   counts an underrun (once per stretch of such parts; what the ring holds
//   is played all the same). UnderrunCount gives the count of the process.
//
// Threads: the mixer runs on SDL's audio thread. Every operation of a buffer
// and of the mixer may be called from any thread; one short lock per buffer
// keeps the cursor, the flags and the bytes consistent with the mixer.
//
// CMixer is the device's mixer without a device: tests and benchmarks call
// Mix themselves. CDevice::Open opens the system's default output (SDL picks
// the driver; SDL_AUDIODRIVER=disk writes the output to SDL_DISKAUDIOFILE)
// and is null when there is none.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace platform::sound {

// Sample encodings (the format tags of a RIFF WAVE format chunk).
constexpr std::uint16_t FORMAT_PCM = 1;         // integers: 8-bit unsigned, 16-, 24- or 32-bit signed
constexpr std::uint16_t FORMAT_IEEE_FLOAT = 3;  // 32-bit floats, full scale at -1.0 and 1.0

// The PCM layout of a buffer: the fields of a RIFF WAVE format chunk.
struct CPcmFormat {
    std::uint16_t m_formatTag = FORMAT_PCM;
    std::uint16_t m_channels = 2;
    std::uint32_t m_samplesPerSec = 44100;
    std::uint32_t m_avgBytesPerSec = 176400;
    std::uint16_t m_blockAlign = 4;
    std::uint16_t m_bitsPerSample = 16;
};

// The device's own format: 44100 Hz, stereo, 16-bit.
constexpr CPcmFormat OUTPUT_FORMAT{};

constexpr std::int32_t VOLUME_SILENT = -10000;
constexpr std::int32_t VOLUME_FULL = 0;

// Whether a buffer can play this format: integer PCM of 8, 16, 24 or 32 bits
// or 32-bit float, 1 or 2 channels, 8000..192000 Hz, and block alignment and
// byte rate that agree with them.
bool IsPlayableFormat(const CPcmFormat& format);

// Underruns counted by every mixer of the process since it started.
std::uint64_t UnderrunCount();

// Asks the system to run the calling thread ahead of ordinary work, as a
// thread that keeps sound buffers fed should. Best effort: where the process
// may not raise a thread's priority, nothing changes.
void RaiseStreamingThreadPriority();

// A region handed out by Lock: m_second is null unless the region wraps.
struct CLockedRegion {
    std::uint8_t* m_first = nullptr;
    std::uint32_t m_firstBytes = 0;
    std::uint8_t* m_second = nullptr;
    std::uint32_t m_secondBytes = 0;
};

class CMixer;
struct CBufferState;

class CBuffer {
public:
    ~CBuffer();  // leaves the mix
    CBuffer(const CBuffer&) = delete;
    CBuffer& operator=(const CBuffer&) = delete;

    const CPcmFormat& Format() const;
    std::uint32_t Size() const;

    // Hands out bytes [offset, offset + bytes) of the ring, wrapping at its
    // end, filled with what the ring holds now. False when offset is not
    // inside the ring, bytes is 0 or more than the ring, or a lock is open.
    bool Lock(std::uint32_t offset, std::uint32_t bytes, CLockedRegion* region);
    // Writes the locked region into the ring and closes the lock.
    void Unlock();

    void Play(bool looping);
    void Stop();
    bool IsPlaying() const;
    bool IsLooping() const;
    // The play cursor: the byte offset the mixer plays next, block-aligned.
    std::uint32_t GetPosition() const;
    // Moves the cursor (rounded down to a whole block). False outside the ring.
    bool SetPosition(std::uint32_t offset);
    // Clamped to VOLUME_SILENT..VOLUME_FULL.
    void SetVolume(std::int32_t hundredthsOfDecibel);
    std::int32_t GetVolume() const;

private:
    friend class CMixer;
    CBuffer(std::shared_ptr<CMixer> mixer, std::shared_ptr<CBufferState> state);

    std::shared_ptr<CMixer> m_mixer;
    std::shared_ptr<CBufferState> m_state;
};

class CMixer : public std::enable_shared_from_this<CMixer> {
public:
    static std::shared_ptr<CMixer> Create();
    ~CMixer();
    CMixer(const CMixer&) = delete;
    CMixer& operator=(const CMixer&) = delete;

    // A silent, stopped buffer of bytes bytes (rounded down to whole blocks),
    // at most 64 MiB. Null for a format that cannot be played or a size
    // under one block.
    std::unique_ptr<CBuffer> CreateBuffer(const CPcmFormat& format, std::uint32_t bytes);

    // Writes frames stereo frames of the playing buffers' sum into out
    // (interleaved left, right), clipped to 16 bits, and advances their cursors.
    void Mix(std::int16_t* out, std::size_t frames);

    // Underruns of this mixer's buffers so far.
    std::uint64_t UnderrunCount() const;

private:
    CMixer() = default;
    friend class CBuffer;
    void Remove(const CBufferState* state);

    mutable std::mutex m_mutex;  // guards m_buffers, m_accumulator and m_underruns
    std::vector<std::shared_ptr<CBufferState>> m_buffers;
    std::vector<std::int32_t> m_accumulator;
    std::uint64_t m_underruns = 0;
};

class CDevice {
public:
    // The default output at 44100 Hz, stereo, 16-bit, already running (it
    // plays silence until a buffer plays). Null when no device can be opened.
    static std::unique_ptr<CDevice> Open();
    ~CDevice();  // stops the output and closes the device
    CDevice(const CDevice&) = delete;
    CDevice& operator=(const CDevice&) = delete;

    std::unique_ptr<CBuffer> CreateBuffer(const CPcmFormat& format, std::uint32_t bytes) {
        return m_mixer->CreateBuffer(format, bytes);
    }
    // Underruns of this device's buffers so far.
    std::uint64_t UnderrunCount() const { return m_mixer->UnderrunCount(); }

private:
    CDevice() = default;
    static void Callback(void* device, std::uint8_t* stream, int length);

    std::shared_ptr<CMixer> m_mixer;
    std::uint32_t m_deviceId = 0;
};

}  // namespace platform::sound
