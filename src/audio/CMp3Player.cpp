#include "audio/CMp3Player.h"

#include <algorithm>
#include <cstring>

using namespace audio;

namespace {
constexpr std::uint32_t RING_FRAMES = 32;
// Reads are at least this big (a free-format stream names no bit rate) and
// at most this big (the read buffer stays small whatever the header claims).
constexpr std::uint32_t MIN_READ = 4096;
constexpr std::uint32_t MAX_READ = 1u << 20;
// A decode that finds no audio in this many bytes ends the data: a file that
// is mostly not MP3 must not keep a worker reading forever in one wake-up.
constexpr std::uint64_t MAX_READ_WITHOUT_AUDIO = 8u << 20;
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
