// platform::mp3: MP3 to PCM conversion on libmpg123 in feed mode.
//
// The caller reads the MP3 bytes (from wherever it likes) and feeds them in;
// the decoder hands back PCM in exactly the format it was opened with (16-bit
// integer samples, the given channel count and sample rate, whatever the
// stream's own), resampling and up- or down-mixing as needed.
//
// Input that one Read did not use stays queued for the next, and so does
// decoded output that did not fit: nothing is dropped between conversions.
// A stretch of bytes that is not MPEG audio is skipped; Read then produces
// nothing until a frame follows. Reset forgets everything queued (a seek).
//
// The size questions a streaming player asks are answered from the stream's
// first frame header: how many PCM bytes one frame gives, and how many MP3
// bytes hold the frames for a number of PCM bytes.
//
// A decoder belongs to one thread at a time; no lock of its own.
#pragma once

#include "platform/sound/sound.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace platform::mp3 {

// What the first frame header of a stream says (the caller parses it).
struct CStreamInfo {
    std::int32_t m_version = 1;  // 1: MPEG-1, 2: MPEG-2
    std::int32_t m_bitRate = 128;  // kbit/s
    std::int32_t m_sampleRate = 44100;
    std::int32_t m_channels = 2;
    bool m_padding = false;
};

// PCM bytes that one frame of the stream gives in the output format.
std::uint32_t PcmBytesPerFrame(const CStreamInfo& stream, const sound::CPcmFormat& output);
// MP3 bytes of the whole frames that give at least pcmBytes of output (at
// least one frame), by the frame length of the first header.
std::uint32_t Mp3BytesForPcm(const CStreamInfo& stream, const sound::CPcmFormat& output, std::uint32_t pcmBytes);

class CDecoder {
public:
    // Null when the output format is not 16-bit PCM with 1 or 2 channels at
    // 8000..192000 Hz, or the library cannot be set up.
    static std::unique_ptr<CDecoder> Open(const sound::CPcmFormat& output);
    ~CDecoder();
    CDecoder(const CDecoder&) = delete;
    CDecoder& operator=(const CDecoder&) = delete;

    // Queues MP3 bytes.
    void Feed(const std::uint8_t* data, std::size_t size);
    // Decodes into dest, at most bytes (whole blocks); returns the bytes
    // written. *needMore is set when it stopped because the queued input ran
    // out before dest was full; more Feed is then needed.
    std::size_t Read(std::uint8_t* dest, std::size_t bytes, bool* needMore);
    // Forgets queued input and output; the next Feed starts a new stream.
    void Reset();

private:
    CDecoder() = default;
    bool Start();

    struct CHandle;
    std::unique_ptr<CHandle> m_handle;
    sound::CPcmFormat m_output{};
};

}  // namespace platform::mp3
