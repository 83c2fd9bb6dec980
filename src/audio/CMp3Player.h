// CMp3Player: streams an MP3 file, decoded to 44100 Hz stereo 16-bit PCM,
// into a ring of 32 frames' worth of PCM (the refill rule is the shared one
// of CSoundPlayer: topped up at each wake-up to one frame short of the
// cursor, so a worker can be late by most of the ring).
//
// Open skips an ID3v2 tag, reads the first frame header (version, bit rate,
// sample rate, padding, channels) and creates the ring and the decoder. The
// audio is read from the restart offset (the walked tag size + 12) up to the
// tags that end the file (ID3v1, APE and the like), which are never decoded.
// The end of the data is found where a decode comes back short, so a short
// effect ends before the cursor reaches W.
#pragma once

#include "audio/CSoundPlayer.h"
#include "audio/SoundFileFormats.h"
#include "platform/mp3/mp3.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

class CMp3Player : public CSoundPlayer {
public:
    std::unique_ptr<platform::mp3::CDecoder> m_decoder;
    audio::CMp3Format m_mp3Format;
    platform::sound::CPcmFormat m_pcmFormat;
    platform::mp3::CStreamInfo m_stream;  // what the first frame header says
    std::vector<std::uint8_t> m_readBuffer;  // MP3 bytes of one read
    std::uint32_t m_restartOffset = 0;
    std::uint64_t m_audioEnd = 0;   // file offset where the audio ends (trailing tags follow)
    std::uint32_t m_unitBytes = 0;  // PCM bytes of one frame

    CMp3Player() = default;
    ~CMp3Player();

    // Opens the file and creates the ring and the decoder. False (and nothing
    // kept) when the file cannot be read, its first frame header names an
    // MPEG version other than 1 or 2, or the ring cannot be created.
    bool Open(platform::sound::CDevice& device, std::u16string_view path);
    // Decodes the next audio into dest, at most bytes; 0 at the end of the data.
    std::uint32_t Decode(std::uint8_t* dest, std::uint32_t bytes);
private:
    friend class CSoundPlayer;
    // The stream's source for the shared refill: Decode, and back to the
    // restart offset with the decoder's state forgotten.
    std::uint32_t Produce(std::uint8_t* dest, std::uint32_t bytes) { return Decode(dest, bytes); }
    bool Rewind();

    std::uint64_t m_readPos = 0;  // file offset of the next MP3 byte read
};
