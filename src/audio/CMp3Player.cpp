#include "audio/CMp3Player.h"

#include <algorithm>
#include <cstring>

using namespace audio;

namespace {
constexpr std::uint32_t RING_FRAMES = 32;
constexpr std::uint32_t CHUNK_FRAMES = 16;
// Reads are at least this big (a free-format stream names no bit rate) and
// at most this big (the read buffer stays small whatever the header claims).
constexpr std::uint32_t MIN_READ = 4096;
constexpr std::uint32_t MAX_READ = 1u << 20;
// A decode that finds no audio in this many bytes ends the data: a file that
// is mostly not MP3 must not keep a worker reading forever in one wake-up.
constexpr std::uint64_t MAX_READ_WITHOUT_AUDIO = 8u << 20;
// A sound of a few frames that loops would end its pass many times in one
// chunk; the owner hears of a bounded number of them.
constexpr int MAX_NOTIFIED_PASSES_PER_CHUNK = 16;
}  // namespace

CMp3Player::~CMp3Player() { Close(); }

bool CMp3Player::Open(platform::sound::CDevice& device, std::u16string_view path) {
    platform::fs::CFile file = platform::fs::OpenForRead(path);
    if (!file) return false;
    std::uint32_t tagBytes = SkipId3Tag(file.get());
    CMpegHeader header = ReadMpegHeader(file.get());
    if (!header.m_supported) return false;
    m_stream = header.m_stream;
    m_restartOffset = tagBytes + 12;
    m_audioEnd = Mp3AudioEnd(file.get(), tagBytes == 0 ? 0 : std::uint64_t{tagBytes} + 10);
    m_pcmFormat = platform::sound::OUTPUT_FORMAT;
    m_mp3Format = MakeMp3Format(m_stream);
    std::unique_ptr<platform::mp3::CDecoder> decoder = platform::mp3::CDecoder::Open(m_pcmFormat);
    if (!decoder) return false;
    m_unitBytes = platform::mp3::PcmBytesPerFrame(m_stream, m_pcmFormat);
    std::unique_ptr<platform::sound::CBuffer> buffer = device.CreateBuffer(m_pcmFormat, RING_FRAMES * m_unitBytes);
    if (!buffer) return false;
    m_file = std::move(file);
    m_decoder = std::move(decoder);
    m_buffer = std::move(buffer);
    m_chunkBytes = CHUNK_FRAMES * m_unitBytes;
    m_scratch.assign(m_chunkBytes, 0);
    m_writePos = 0;
    return Rewind();
}

bool CMp3Player::Rewind() {
    m_decoder->Reset();
    m_readPos = m_restartOffset;
    return std::fseek(m_file.get(), static_cast<long>(m_restartOffset), SEEK_SET) == 0;
}

std::uint32_t CMp3Player::Decode(std::uint8_t* dest, std::uint32_t bytes) {
    std::uint32_t total = 0;
    std::uint64_t readWithoutAudio = 0;
    while (total < bytes) {
        bool needMore = false;
        std::uint32_t produced = static_cast<std::uint32_t>(m_decoder->Read(dest + total, bytes - total, &needMore));
        total += produced;
        readWithoutAudio = produced > 0 ? 0 : readWithoutAudio;
        if (!needMore || readWithoutAudio > MAX_READ_WITHOUT_AUDIO) break;
        std::uint32_t want = platform::mp3::Mp3BytesForPcm(m_stream, m_pcmFormat, bytes - total);
        want = std::clamp(want, MIN_READ, MAX_READ);
        // Nothing from the tags behind the audio reaches the decoder.
        want = static_cast<std::uint32_t>(std::min<std::uint64_t>(want, m_audioEnd - std::min(m_readPos, m_audioEnd)));
        if (m_readBuffer.size() < want) m_readBuffer.resize(want);
        std::size_t got = want == 0 ? 0 : std::fread(m_readBuffer.data(), 1, want, m_file.get());
        if (got == 0) break;  // the end of the audio; what the decoder held is out
        m_readPos += got;
        readWithoutAudio += got;
        m_decoder->Feed(m_readBuffer.data(), got);
    }
    return total;
}

void CMp3Player::ClearScratch() { std::fill(m_scratch.begin(), m_scratch.end(), 0); }

bool CMp3Player::WriteChunk(std::uint32_t bytes) {
    const std::uint32_t size = m_buffer->Size();
    // A chunk that fits before the end of the ring is decoded straight into
    // it; one that would wrap goes through the scratch area.
    platform::sound::CLockedRegion region;
    const bool direct = bytes < size - m_writePos;
    if (direct && !m_buffer->Lock(m_writePos, bytes, &region)) return false;
    std::uint8_t* dest = direct ? region.m_first : m_scratch.data();
    if (!direct) ClearScratch();

    std::uint32_t written = 0;
    bool finished = false;
    int passes = 0;
    while (written < bytes) {
        std::uint32_t produced = Decode(dest + written, bytes - written);
        written += produced;
        m_passBytes += produced;
        if (written == bytes) break;
        // A short decode is the end of the data. The owner hears of it now,
        // and a looping sound goes on with its next pass in the same chunk,
        // so that passes join without a gap or a stale part of the ring.
        if (++passes <= MAX_NOTIFIED_PASSES_PER_CHUNK) NotifyEnd();
        bool loops = m_loop.load() == 1 && m_passBytes > 0;
        m_passBytes = 0;
        if (!loops || !Rewind()) {
            finished = true;
            break;
        }
    }

    if (direct) {
        m_buffer->Unlock();
    } else if (written > 0 && m_buffer->Lock(m_writePos, written, &region)) {
        std::memcpy(region.m_first, m_scratch.data(), region.m_firstBytes);
        if (region.m_second) std::memcpy(region.m_second, m_scratch.data() + region.m_firstBytes, region.m_secondBytes);
        m_buffer->Unlock();
    }
    m_writePos = (m_writePos + written) % size;
    m_queued += written;
    return finished;
}

bool CMp3Player::TopUp() {
    const std::int64_t room = static_cast<std::int64_t>(m_buffer->Size()) - m_unitBytes;
    while (room - m_queued >= m_unitBytes) {
        std::uint32_t bytes = static_cast<std::uint32_t>(std::min<std::int64_t>(room - m_queued, m_chunkBytes));
        const std::int64_t before = m_queued;
        if (WriteChunk(bytes)) return true;
        if (m_queued == before) break;  // the ring could not be locked: the next wake-up tries again
    }
    return false;
}

void CMp3Player::Start() {
    m_writePos = 0;
    m_queued = 0;
    m_lastCursor = 0;
    ClearScratch();
    bool finished = TopUp();
    m_buffer->SetPosition(0);
    m_buffer->Play(true);
    MarkPlaying();
    if (finished) FinishPass(m_writePos);
}

void CMp3Player::Refill() {
    const std::uint32_t size = m_buffer->Size();
    // What is still queued: what was written less what has been played since
    // the last look (the cursor moves less than a ring between two looks).
    std::uint32_t cursor = m_buffer->GetPosition();
    std::int64_t played = (static_cast<std::int64_t>(cursor) + size - m_lastCursor) % size;
    m_lastCursor = cursor;
    m_queued -= played;
    if (m_queued < 0) {
        // The cursor overtook the written part (the worker ran late): carry
        // on from the cursor rather than wait for it to come round the ring.
        m_writePos = cursor;
        m_queued = 0;
    }
    if (m_lowestQueued < 0 || m_queued < m_lowestQueued) m_lowestQueued = m_queued;
    if (TopUp()) FinishPass(m_writePos);
}
