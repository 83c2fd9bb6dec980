// CWavPlayer: streams the audio of a RIFF WAVE file into a ring of one
// second (the file's byte rate), used as two halves.
//
// Open finds the format and the "data" chunk and creates the buffer in the
// file's own sample format, plain or extensible header alike: 8-, 16-, 24- or
// 32-bit integers or 32-bit floats, mono or stereo (others are refused); the
// mixer converts it to the device's.
// A pass plays the data chunk, and only it: a restart reads from the start of
// the data again, so neither the chunk headers nor chunks around the data
// (such as "LIST") are ever heard.
//
// The worker fills the half that was just played: the second half while the
// cursor is in the first, the first while it is in the second. A (re)start
// fills the first half and plays from position 0, so the sound begins at once.
#pragma once

#include "audio/CSoundPlayer.h"

#include <cstdint>
#include <string_view>
#include <vector>

class CWavPlayer : public CSoundPlayer {
public:
    std::vector<std::uint8_t> m_format;  // the file's format chunk, at least 18 bytes
    std::uint32_t m_dataSize = 0;        // bytes per pass
    std::uint32_t m_restartOffset = 0;   // file offset of the first audio byte
    std::uint32_t m_bytesRead = 0;       // bytes read in the current pass

    CWavPlayer() = default;
    ~CWavPlayer();

    // Opens the file and creates the buffer; false (and nothing kept) when the
    // file is no RIFF WAVE with "fmt " and "data", or its format cannot be played.
    bool Open(platform::sound::CDevice& device, std::u16string_view path);
private:
    friend class CSoundPlayer;
    // Moves the file to the restart offset for a new pass.
    bool Rewind();
    void Start();
    void Refill();
    void ClearScratch() {}
    // Fills the half at offset with the next audio, looping at the end of
    // the data when the sound loops. True when the data ended without a
    // loop; *end is then the ring offset just after the last audio byte.
    bool FillHalf(std::uint32_t offset, std::uint32_t* end);

    std::uint32_t m_half = 0;      // H: bytes of one half
    bool m_secondHalfNext = true;  // which half the worker fills next
};
