#include "platform/mp3/mp3.h"

#include <mpg123.h>

#include <algorithm>
#include <mutex>

namespace platform::mp3 {

namespace {

// Samples per channel in one Layer III frame: 1152 for MPEG-1, 576 for MPEG-2.
std::uint32_t SamplesPerFrame(const CStreamInfo& stream) { return stream.m_version == 1 ? 1152u : 576u; }

bool IsDecodableOutput(const sound::CPcmFormat& f) {
    return f.m_formatTag == 1 && f.m_bitsPerSample == 16 && (f.m_channels == 1 || f.m_channels == 2) &&
           f.m_samplesPerSec >= 8000 && f.m_samplesPerSec <= 192000 && f.m_blockAlign == f.m_channels * 2;
}

}  // namespace

std::uint32_t PcmBytesPerFrame(const CStreamInfo& stream, const sound::CPcmFormat& output) {
    if (stream.m_sampleRate <= 0) return 0;
    std::uint64_t samples = static_cast<std::uint64_t>(SamplesPerFrame(stream)) * output.m_samplesPerSec /
                            static_cast<std::uint32_t>(stream.m_sampleRate);
    return static_cast<std::uint32_t>(samples * output.m_blockAlign);
}

std::uint32_t Mp3BytesForPcm(const CStreamInfo& stream, const sound::CPcmFormat& output, std::uint32_t pcmBytes) {
    std::uint32_t unit = PcmBytesPerFrame(stream, output);
    if (unit == 0 || stream.m_bitRate <= 0) return 0;
    // Frame length in bytes: samples / 8 bits per byte x bit rate / sample rate.
    std::uint32_t frameBytes = static_cast<std::uint32_t>(
        static_cast<std::uint64_t>(SamplesPerFrame(stream)) / 8 * stream.m_bitRate * 1000 /
        static_cast<std::uint32_t>(stream.m_sampleRate)) + (stream.m_padding ? 1 : 0);
    std::uint32_t frames = std::max<std::uint32_t>(1, (pcmBytes + unit - 1) / unit);
    return frames * std::max<std::uint32_t>(frameBytes, 1);
}

struct CDecoder::CHandle {
    mpg123_handle* m_mpg = nullptr;
    ~CHandle() {
        if (m_mpg) mpg123_delete(m_mpg);
    }
};

std::unique_ptr<CDecoder> CDecoder::Open(const sound::CPcmFormat& output) {
    if (!IsDecodableOutput(output)) return nullptr;
    static std::once_flag initialised;
    static bool libraryReady = false;
    std::call_once(initialised, [] { libraryReady = mpg123_init() == MPG123_OK; });
    if (!libraryReady) return nullptr;
    std::unique_ptr<CDecoder> decoder(new CDecoder());
    decoder->m_output = output;
    decoder->m_handle = std::make_unique<CHandle>();
    if (!decoder->Start()) return nullptr;
    return decoder;
}

CDecoder::~CDecoder() = default;

bool CDecoder::Start() {
    if (m_handle->m_mpg) mpg123_delete(m_handle->m_mpg);
    int error = MPG123_OK;
    m_handle->m_mpg = mpg123_new(nullptr, &error);
    mpg123_handle* mpg = m_handle->m_mpg;
    if (mpg == nullptr) return false;
    // Quiet: bad data is expected input, not something to print. Resyncing
    // without a limit lets the decoder skip any stretch that is not audio.
    long flags = MPG123_QUIET | (m_output.m_channels == 2 ? MPG123_FORCE_STEREO : MPG123_FORCE_MONO);
    if (mpg123_param(mpg, MPG123_FLAGS, flags, 0) != MPG123_OK) return false;
    mpg123_param(mpg, MPG123_RESYNC_LIMIT, -1, 0);
    // The output rate is forced, so every stream comes out at the buffer's rate.
    if (mpg123_param(mpg, MPG123_FORCE_RATE, static_cast<long>(m_output.m_samplesPerSec), 0) != MPG123_OK)
        return false;
    mpg123_format_none(mpg);
    int channels = m_output.m_channels == 2 ? MPG123_STEREO : MPG123_MONO;
    if (mpg123_format(mpg, static_cast<long>(m_output.m_samplesPerSec), channels, MPG123_ENC_SIGNED_16) !=
        MPG123_OK)
        return false;
    return mpg123_open_feed(mpg) == MPG123_OK;
}

void CDecoder::Feed(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || m_handle->m_mpg == nullptr) return;
    mpg123_feed(m_handle->m_mpg, data, size);
}

std::size_t CDecoder::Read(std::uint8_t* dest, std::size_t bytes, bool* needMore) {
    *needMore = false;
    mpg123_handle* mpg = m_handle->m_mpg;
    if (mpg == nullptr) {
        *needMore = true;
        return 0;
    }
    bytes -= bytes % m_output.m_blockAlign;
    std::size_t total = 0;
    while (total < bytes) {
        std::size_t done = 0;
        int result = mpg123_read(mpg, dest + total, bytes - total, &done);
        total += done;
        if (result == MPG123_NEW_FORMAT) continue;
        if (result == MPG123_NEED_MORE) {
            *needMore = true;
            break;
        }
        if (result == MPG123_OK && done > 0) continue;
        if (result != MPG123_OK) {
            // A stream the decoder gave up on: start afresh, so that the
            // bytes fed next are decoded from their first frame.
            Start();
            *needMore = true;
        }
        break;
    }
    return total;
}

void CDecoder::Reset() { Start(); }

}  // namespace platform::mp3
