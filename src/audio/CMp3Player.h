// CMp3Player: streams an MP3 file, decoded to 44100 Hz stereo 16-bit PCM,
// into a ring of 32 frames' worth of PCM, written in chunks of 16 frames.
//
// Open skips an ID3v2 tag, reads the first frame header (version, bit rate,
// sample rate, padding, channels) and creates the ring and the decoder. The
// audio is read from the restart offset (the walked tag size + 12) up to the
// tags that end the file (ID3v1, APE and the like), which are never decoded.
//
// The worker keeps its own write position W in the ring and, at each
// wake-up, tops the ring up to one frame short of the play cursor, in chunks
// of at most 16 frames, so that it can be late by most of the ring without
// the cursor catching up (start-up fills the ring the same way). A chunk
// that fits before the end of the ring is decoded straight into it;
// otherwise it is decoded into a scratch area and copied as tail and head.
// The end of the data is found in the chunk that holds it (the decode comes
// back short), so a short effect ends before the cursor reaches W.
#pragma once

#include "audio/CSoundPlayer.h"
#include "audio/SoundFileFormats.h"
#include "platform/mp3.h"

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
    // The least audio queued ahead of the cursor that a refill has found, in
    // bytes: how close the worker came to an underrun.
    std::int64_t m_lowestQueued = -1;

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
    void Start();
    void Refill();
    void ClearScratch();
    // Moves the file to the restart offset and forgets what the decoder holds.
    bool Rewind();
    // Decodes a chunk of at most m_chunkBytes into the ring at W; the data
    // ends where a decode comes back short. A looping sound goes on from the
    // restart offset in the same chunk. True when the data ended without a loop.
    bool WriteChunk(std::uint32_t bytes);
    // Writes chunks until the ring holds all but one frame ahead of the
    // cursor, or the data ends without a loop (then true, the pass finished).
    bool TopUp();

    std::uint32_t m_chunkBytes = 0;  // C: 16 frames
    std::uint32_t m_writePos = 0;    // W
    std::int64_t m_queued = 0;       // bytes written ahead of the cursor
    std::uint32_t m_lastCursor = 0;  // the cursor at the last look
    std::uint64_t m_readPos = 0;     // file offset of the next MP3 byte read
    std::vector<std::uint8_t> m_scratch;
};
