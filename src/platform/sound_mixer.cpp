// The mixer and the sound buffers: pure logic, no device. The device
// (sound_device.cpp) calls Mix from SDL's audio thread.
#include "platform/sound.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

namespace platform::sound {

namespace {

constexpr std::uint32_t MAX_BUFFER_BYTES = 64u << 20;
constexpr std::uint64_t ONE = std::uint64_t{1} << 32;  // one source frame in 32.32 fixed point

// Linear gain in 1/65536 for a volume in hundredths of a decibel.
std::int32_t GainOf(std::int32_t volume) {
    if (volume <= VOLUME_SILENT) return 0;
    return static_cast<std::int32_t>(std::lround(65536.0 * std::pow(10.0, volume / 2000.0)));
}

}  // namespace

bool IsPlayableFormat(const CPcmFormat& f) {
    bool integer = f.m_formatTag == FORMAT_PCM &&
                   (f.m_bitsPerSample == 8 || f.m_bitsPerSample == 16 || f.m_bitsPerSample == 24 || f.m_bitsPerSample == 32);
    bool floating = f.m_formatTag == FORMAT_IEEE_FLOAT && f.m_bitsPerSample == 32;
    if (!integer && !floating) return false;
    if (f.m_channels != 1 && f.m_channels != 2) return false;
    if (f.m_samplesPerSec < 8000 || f.m_samplesPerSec > 192000) return false;
    if (f.m_blockAlign != f.m_channels * f.m_bitsPerSample / 8) return false;
    return f.m_avgBytesPerSec == f.m_samplesPerSec * f.m_blockAlign;
}

namespace {
std::atomic<std::uint64_t> g_underruns{0};
}  // namespace

std::uint64_t UnderrunCount() { return g_underruns.load(); }

// Everything the mixer and the owner share, under m_mutex.
struct CBufferState {
    CPcmFormat m_format;
    std::uint32_t m_frames = 0;
    std::uint32_t m_size = 0;
    std::uint64_t m_step = ONE;  // source frames per output frame, 32.32

    mutable std::mutex m_mutex;
    std::vector<std::uint8_t> m_bytes;
    bool m_playing = false;
    bool m_looping = false;
    std::uint64_t m_position = 0;  // source frame, 32.32
    std::int32_t m_volume = VOLUME_FULL;
    std::int32_t m_gain = 65536;

    // One bit per frame: written since the cursor last passed it. The cursor
    // clears the bits it passes; passing a clear one is an underrun.
    std::vector<std::uint64_t> m_fresh;
    bool m_starved = false;  // the cursor is in a stretch of stale frames

    // The open lock: written into the ring at Unlock. Only the owner's thread
    // touches the staging bytes, so they need no lock.
    std::vector<std::uint8_t> m_staging;
    bool m_locked = false;
    std::uint32_t m_lockOffset = 0, m_lockBytes = 0;
};

namespace {

// The sample encodings a ring may hold; each is read as a 16-bit value.
enum class Encoding { U8, S16, S24, S32, F32 };

template <Encoding E> constexpr std::size_t BYTES_OF = E == Encoding::U8 ? 1 : E == Encoding::S16 ? 2 : E == Encoding::S24 ? 3 : 4;

std::int32_t FloatToSample(float value) {
    if (!(value == value)) return 0;  // NaN
    value = std::clamp(value, -1.0f, 1.0f) * 32767.0f;
    return static_cast<std::int32_t>(value + (value >= 0 ? 0.5f : -0.5f));
}

template <Encoding E> inline std::int32_t ReadSample(const std::uint8_t* p) {
    if constexpr (E == Encoding::U8) {
        return (static_cast<std::int32_t>(p[0]) - 128) * 256;
    } else if constexpr (E == Encoding::S16) {
        std::int16_t value;
        std::memcpy(&value, p, 2);
        return value;
    } else if constexpr (E == Encoding::S24) {
        // The top 16 of 24 bits, sign and all.
        std::uint32_t bits = static_cast<std::uint32_t>(p[0]) << 8 | static_cast<std::uint32_t>(p[1]) << 16 |
                             static_cast<std::uint32_t>(p[2]) << 24;
        return static_cast<std::int32_t>(bits) >> 16;
    } else if constexpr (E == Encoding::S32) {
        std::int32_t value;
        std::memcpy(&value, p, 4);
        return value >> 16;
    } else {
        float value;
        std::memcpy(&value, p, 4);
        return FloatToSample(value);
    }
}

// Reads frame `index` of the ring as 16-bit left and right.
template <Encoding E, int CHANNELS>
inline void ReadFrame(const std::uint8_t* bytes, std::uint32_t index, std::int32_t& left, std::int32_t& right) {
    const std::uint8_t* p = bytes + static_cast<std::size_t>(index) * BYTES_OF<E> * CHANNELS;
    left = ReadSample<E>(p);
    right = CHANNELS == 2 ? ReadSample<E>(p + BYTES_OF<E>) : left;
}

// Adds up to `frames` output frames of one buffer into acc. Returns false
// when a buffer played once reached its end (it stops there).
template <Encoding E, int CHANNELS>
bool MixBuffer(CBufferState& s, std::int32_t* acc, std::size_t frames) {
    const std::uint8_t* bytes = s.m_bytes.data();
    const std::uint64_t end = static_cast<std::uint64_t>(s.m_frames) << 32;
    const std::int64_t gain = s.m_gain;
    std::uint64_t pos = s.m_position;
    for (std::size_t i = 0; i < frames; ++i) {
        if (pos >= end) {
            if (!s.m_looping) {
                s.m_position = 0;
                return false;
            }
            pos -= end;
        }
        std::uint32_t index = static_cast<std::uint32_t>(pos >> 32);
        std::int32_t left, right;
        ReadFrame<E, CHANNELS>(bytes, index, left, right);
        std::uint32_t fraction = static_cast<std::uint32_t>(pos) >> 16;
        if (fraction != 0) {
            // Between two source frames (another sample rate): interpolate
            // towards the next one, which wraps in a looping ring.
            std::uint32_t next = index + 1;
            if (next >= s.m_frames) next = s.m_looping ? 0 : index;
            std::int32_t nextLeft, nextRight;
            ReadFrame<E, CHANNELS>(bytes, next, nextLeft, nextRight);
            left += static_cast<std::int32_t>((static_cast<std::int64_t>(nextLeft - left) * fraction) >> 16);
            right += static_cast<std::int32_t>((static_cast<std::int64_t>(nextRight - right) * fraction) >> 16);
        }
        acc[2 * i] += static_cast<std::int32_t>((left * gain) >> 16);
        acc[2 * i + 1] += static_cast<std::int32_t>((right * gain) >> 16);
        pos += s.m_step;
    }
    s.m_position = pos;
    return true;
}

template <Encoding E> bool MixChannels(CBufferState& s, std::int32_t* acc, std::size_t frames) {
    return s.m_format.m_channels == 2 ? MixBuffer<E, 2>(s, acc, frames) : MixBuffer<E, 1>(s, acc, frames);
}

bool MixAny(CBufferState& s, std::int32_t* acc, std::size_t frames) {
    if (s.m_format.m_formatTag == FORMAT_IEEE_FLOAT) return MixChannels<Encoding::F32>(s, acc, frames);
    switch (s.m_format.m_bitsPerSample) {
        case 8: return MixChannels<Encoding::U8>(s, acc, frames);
        case 16: return MixChannels<Encoding::S16>(s, acc, frames);
        case 24: return MixChannels<Encoding::S24>(s, acc, frames);
        default: return MixChannels<Encoding::S32>(s, acc, frames);
    }
}

// A silent buffer still moves on, as if it were heard.
bool AdvanceSilently(CBufferState& s, std::size_t frames) {
    const std::uint64_t end = static_cast<std::uint64_t>(s.m_frames) << 32;
    std::uint64_t pos = s.m_position + s.m_step * frames;
    if (pos >= end) {
        if (!s.m_looping) {
            s.m_position = 0;
            return false;
        }
        pos %= end;
    }
    s.m_position = pos;
    return true;
}

// Marks count frames from `first` on, around the ring, as written.
void MarkFresh(CBufferState& s, std::uint32_t first, std::uint32_t count) {
    for (std::uint32_t i = 0, frame = first; i < std::min(count, s.m_frames); ++i, ++frame) {
        if (frame == s.m_frames) frame = 0;
        s.m_fresh[frame / 64] |= std::uint64_t{1} << (frame % 64);
    }
}

// The cursor passed count frames from `first` on, around the ring: clears
// their bits and returns the underruns among them (stretches of stale frames
// that follow fresh ones). A frame passed twice in one mix was stale the
// second time, so more than a ring is looked at as a ring and one frame.
std::uint64_t PassFrames(CBufferState& s, std::uint32_t first, std::uint64_t count) {
    std::uint64_t underruns = 0;
    std::uint32_t frame = first;
    for (std::uint64_t i = 0; i < std::min<std::uint64_t>(count, std::uint64_t{s.m_frames} + 1); ++i, ++frame) {
        if (frame >= s.m_frames) frame = 0;
        std::uint64_t& word = s.m_fresh[frame / 64];
        const std::uint64_t bit = std::uint64_t{1} << (frame % 64);
        bool fresh = (word & bit) != 0;
        word &= ~bit;
        if (!fresh && !s.m_starved) ++underruns;
        s.m_starved = !fresh;
    }
    return underruns;
}

// Mixes (or, silent, advances) one playing buffer; returns its underruns.
std::uint64_t MixPlaying(CBufferState& s, std::int32_t* acc, std::size_t frames) {
    const std::uint64_t start = s.m_position;
    const std::uint32_t first = static_cast<std::uint32_t>(start >> 32);
    bool still = s.m_gain == 0 ? AdvanceSilently(s, frames) : MixAny(s, acc, frames);
    if (!still) {
        s.m_playing = false;
        return PassFrames(s, first, s.m_frames - first);  // played once up to its end
    }
    // Frame boundaries crossed: the fraction of the start plus the steps taken.
    std::uint64_t passed = ((start & 0xFFFFFFFFu) + s.m_step * frames) >> 32;
    return PassFrames(s, first, passed);
}

}  // namespace

CBuffer::CBuffer(std::shared_ptr<CMixer> mixer, std::shared_ptr<CBufferState> state)
    : m_mixer(std::move(mixer)), m_state(std::move(state)) {}

CBuffer::~CBuffer() { m_mixer->Remove(m_state.get()); }

const CPcmFormat& CBuffer::Format() const { return m_state->m_format; }
std::uint32_t CBuffer::Size() const { return m_state->m_size; }

bool CBuffer::Lock(std::uint32_t offset, std::uint32_t bytes, CLockedRegion* region) {
    CBufferState& s = *m_state;
    std::lock_guard<std::mutex> lock(s.m_mutex);
    if (s.m_locked || offset >= s.m_size || bytes == 0 || bytes > s.m_size) return false;
    std::uint32_t first = std::min(bytes, s.m_size - offset);
    std::memcpy(s.m_staging.data(), s.m_bytes.data() + offset, first);
    std::memcpy(s.m_staging.data() + first, s.m_bytes.data(), bytes - first);
    s.m_locked = true;
    s.m_lockOffset = offset;
    s.m_lockBytes = bytes;
    *region = CLockedRegion{};
    region->m_first = s.m_staging.data();
    region->m_firstBytes = first;
    if (first < bytes) {
        region->m_second = s.m_staging.data() + first;
        region->m_secondBytes = bytes - first;
    }
    return true;
}

void CBuffer::Unlock() {
    CBufferState& s = *m_state;
    std::lock_guard<std::mutex> lock(s.m_mutex);
    if (!s.m_locked) return;
    std::uint32_t first = std::min(s.m_lockBytes, s.m_size - s.m_lockOffset);
    std::memcpy(s.m_bytes.data() + s.m_lockOffset, s.m_staging.data(), first);
    std::memcpy(s.m_bytes.data(), s.m_staging.data() + first, s.m_lockBytes - first);
    const std::uint32_t block = s.m_format.m_blockAlign;
    const std::uint32_t firstFrame = s.m_lockOffset / block;
    const std::uint32_t endFrame = (s.m_lockOffset + s.m_lockBytes + block - 1) / block;  // part of a frame counts
    MarkFresh(s, firstFrame, endFrame - firstFrame);
    s.m_locked = false;
}

void CBuffer::Play(bool looping) {
    std::lock_guard<std::mutex> lock(m_state->m_mutex);
    m_state->m_playing = true;
    m_state->m_looping = looping;
}

void CBuffer::Stop() {
    std::lock_guard<std::mutex> lock(m_state->m_mutex);
    m_state->m_playing = false;
}

bool CBuffer::IsPlaying() const {
    std::lock_guard<std::mutex> lock(m_state->m_mutex);
    return m_state->m_playing;
}

bool CBuffer::IsLooping() const {
    std::lock_guard<std::mutex> lock(m_state->m_mutex);
    return m_state->m_looping;
}

std::uint32_t CBuffer::GetPosition() const {
    std::lock_guard<std::mutex> lock(m_state->m_mutex);
    return static_cast<std::uint32_t>(m_state->m_position >> 32) * m_state->m_format.m_blockAlign;
}

bool CBuffer::SetPosition(std::uint32_t offset) {
    std::lock_guard<std::mutex> lock(m_state->m_mutex);
    if (offset >= m_state->m_size) return false;
    m_state->m_position = static_cast<std::uint64_t>(offset / m_state->m_format.m_blockAlign) << 32;
    return true;
}

void CBuffer::SetVolume(std::int32_t volume) {
    volume = std::clamp(volume, VOLUME_SILENT, VOLUME_FULL);
    std::lock_guard<std::mutex> lock(m_state->m_mutex);
    m_state->m_volume = volume;
    m_state->m_gain = GainOf(volume);
}

std::int32_t CBuffer::GetVolume() const {
    std::lock_guard<std::mutex> lock(m_state->m_mutex);
    return m_state->m_volume;
}

std::shared_ptr<CMixer> CMixer::Create() { return std::shared_ptr<CMixer>(new CMixer()); }

CMixer::~CMixer() = default;

std::unique_ptr<CBuffer> CMixer::CreateBuffer(const CPcmFormat& format, std::uint32_t bytes) {
    if (!IsPlayableFormat(format) || bytes > MAX_BUFFER_BYTES) return nullptr;
    std::uint32_t frames = bytes / format.m_blockAlign;
    if (frames == 0) return nullptr;
    auto state = std::make_shared<CBufferState>();
    state->m_format = format;
    state->m_frames = frames;
    state->m_size = frames * format.m_blockAlign;
    state->m_step = (static_cast<std::uint64_t>(format.m_samplesPerSec) << 32) / OUTPUT_FORMAT.m_samplesPerSec;
    state->m_bytes.assign(state->m_size, format.m_bitsPerSample == 8 ? 0x80 : 0);
    state->m_fresh.assign((frames + 63) / 64, 0);
    state->m_staging.resize(state->m_size);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_buffers.push_back(state);
    }
    return std::unique_ptr<CBuffer>(new CBuffer(shared_from_this(), std::move(state)));
}

std::uint64_t CMixer::UnderrunCount() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_underruns;
}

void CMixer::Remove(const CBufferState* state) {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::erase_if(m_buffers, [state](const auto& b) { return b.get() == state; });
}

void CMixer::Mix(std::int16_t* out, std::size_t frames) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_accumulator.assign(frames * 2, 0);
    std::uint64_t underruns = 0;
    for (const auto& buffer : m_buffers) {
        CBufferState& s = *buffer;
        std::lock_guard<std::mutex> bufferLock(s.m_mutex);
        if (s.m_playing) underruns += MixPlaying(s, m_accumulator.data(), frames);
    }
    m_underruns += underruns;
    g_underruns += underruns;
    for (std::size_t i = 0; i < frames * 2; ++i)
        out[i] = static_cast<std::int16_t>(std::clamp(m_accumulator[i], -32768, 32767));
}

}  // namespace platform::sound
