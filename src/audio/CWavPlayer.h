// CWavPlayer: streams the audio of a RIFF WAVE file into a ring of one
// second (the file's byte rate, in whole sample blocks), refilled by the
// shared rule of CSoundPlayer.
//
// Open finds the format and the "data" chunk and creates the buffer in the
// file's own sample format, plain or extensible header alike: 8-, 16-, 24- or
// 32-bit integers or 32-bit floats, mono or stereo (others are refused); the
// mixer converts it to the device's.
// A pass plays the data chunk, and only it: a restart reads from the start of
// the data again, so neither the chunk headers nor chunks around the data
// (such as "LIST") are ever heard.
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
    // The stream's source for the shared refill: the next whole blocks of
    // the data chunk, and back to its start.
    std::uint32_t Produce(std::uint8_t* dest, std::uint32_t bytes);
    bool Rewind();
};
