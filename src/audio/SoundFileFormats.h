// The container and header rules of the sound files: the RIFF WAVE walk and
// its format chunk, the ID3v2 tag in front of MP3 audio and the tags behind
// it, and the MPEG audio frame header.
//
// The files come from outside, so every size read from them is checked
// against what the file holds before it moves the position or allocates:
// a chunk or tag that claims more than the file has ends the walk instead.
// Pure functions over an open file; the caller's thread.
#pragma once

#include "platform/mp3.h"
#include "platform/sound.h"

#include <cstdint>
#include <cstdio>
#include <vector>

namespace audio {

// --- RIFF WAVE --------------------------------------------------------------

struct CRiffWave {
    std::uint32_t m_riffSize = 0;        // size field of the RIFF chunk
    std::vector<std::uint8_t> m_format;  // the "fmt " chunk, zero-padded to at least 18 bytes
    std::uint32_t m_dataOffset = 0;      // file offset of the first audio byte
    std::uint32_t m_dataSize = 0;        // audio bytes, cut to what the file holds
};

// The largest format chunk taken: a format record is 18 bytes plus at most
// 65535 bytes of extra data.
constexpr std::uint32_t MAX_FORMAT_CHUNK = 18 + 65535;

// Walks a RIFF file of form "WAVE" from the start: the "fmt " chunk, then the
// chunks after it up to the first "data" chunk (others, such as "LIST", are
// skipped). True when both were found; the file then stands at m_dataOffset.
bool ReadRiffWave(std::FILE* file, CRiffWave* wave);

// The PCM fields of a format chunk (its first 16 bytes, little-endian). A
// WAVE_FORMAT_EXTENSIBLE chunk (tag 0xFFFE) gives the tag of its sub-format
// GUID instead: integer PCM or IEEE float. One whose GUID names another
// format, whose extension is cut short, or whose valid bits exceed its
// sample size keeps the tag 0xFFFE, which no buffer plays.
platform::sound::CPcmFormat PcmFormatOf(const std::vector<std::uint8_t>& formatChunk);

constexpr std::uint16_t WAVE_FORMAT_EXTENSIBLE = 0xFFFE;

// --- ID3v2 ------------------------------------------------------------------

// Whether 10 bytes are an ID3v2 tag header ("ID3" first).
bool IsId3Header(const std::uint8_t header[10]);
// The tag size of an ID3v2 header: bytes 6 to 9, seven bits each, most
// significant first (00 00 02 01 is 257).
std::uint32_t Id3TagSize(const std::uint8_t header[10]);

// Reads the first 10 bytes; when they are an ID3v2 tag header, walks the
// tag by the layout of its version and returns the walked total t (the bytes
// after the 10-byte header), the file standing after the walked part:
// - the extended header (versions 3 and 4), by its own size;
// - the frames: 6-byte headers with 24-bit sizes (version 2), 10-byte headers
//   with 32-bit sizes (version 3) or with syncsafe sizes, seven bits a byte
//   (version 4). A frame of size 0 starts the padding, which is skipped to
//   the end of the tag;
// - a tag of version 2 or 3 whose unsynchronisation flag is set stores each
//   0xFF followed by an extra 0x00, which its frame sizes do not count: the
//   walk reads through them;
// - the 10-byte footer of a version 4 tag that has one.
// A tag of another version, and a version 2 tag marked compressed, are
// skipped whole by their size. A frame that claims more than the tag holds
// ends the walk where the frame says it ends. Without a tag the file goes
// back to the start and t is 0. The walk stops where the file ends.
std::uint32_t SkipId3Tag(std::FILE* file);

// The file offset where the MP3 audio ends: before the tags that follow it
// (an ID3v1 tag with or without its extended block, an APE tag, a Lyrics3v2
// block, an ID3v2 tag with a footer), in any order, none reaching back
// before `audioStart`. The file position is kept.
std::uint64_t Mp3AudioEnd(std::FILE* file, std::uint64_t audioStart);

// --- MPEG audio frame header --------------------------------------------------

struct CMpegHeader {
    bool m_synced = false;     // a frame sync with a valid rate entry was found
    bool m_supported = true;   // MPEG-1 or MPEG-2 (always true without a sync)
    platform::mp3::CStreamInfo m_stream;  // 128 kbit/s, 44100 Hz, 2 channels, no padding without a sync
};

// The header rules of 4 bytes: sync 0xFF then the top four bits of byte 1;
// version from bits 4..3 of byte 1 (3 MPEG-1, 2 MPEG-2, others unsupported);
// the Layer III bit rate at the top four bits of byte 2, the sample rate at
// bits 3..2, padding at bit 1; one channel for channel mode 3. A reserved
// bit-rate or sample-rate entry is no frame header: the defaults hold.
CMpegHeader ParseMpegHeader(const std::uint8_t bytes[4]);
// Reads 4 bytes at the current position, parses them and moves back.
CMpegHeader ReadMpegHeader(std::FILE* file);

// The MP3 source format that the header describes, in the layout of an
// MPEG Layer III wave format record.
struct CMp3Format {
    std::uint16_t m_formatTag = 85;
    std::uint16_t m_channels = 0;
    std::uint32_t m_samplesPerSec = 0;
    std::uint32_t m_avgBytesPerSec = 0;  // bit rate x 1000 / 8
    std::uint16_t m_blockAlign = 1;
    std::uint16_t m_bitsPerSample = 0;
    std::uint16_t m_cbSize = 12;
    std::uint16_t m_id = 1;              // MPEG
    std::uint32_t m_flags = 0;           // 1: padding on, 2: padding off
    std::uint16_t m_blockSize = 0;       // padding + bit rate x 1152000 / sample rate / 8
    std::uint16_t m_framesPerBlock = 1;
    std::uint16_t m_codecDelay = 1393;
};
CMp3Format MakeMp3Format(const platform::mp3::CStreamInfo& stream);

}  // namespace audio
