#include "audio/SoundFileFormats.h"

#include <sys/types.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace audio {

namespace {

std::uint32_t LittleEndian32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint16_t LittleEndian16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}
std::uint32_t BigEndian32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | static_cast<std::uint32_t>(p[3]);
}

bool ReadExactly(std::FILE* file, void* to, std::size_t bytes) {
    return std::fread(to, 1, bytes, file) == bytes;
}

std::int64_t Tell(std::FILE* file) { return static_cast<std::int64_t>(::ftello(file)); }
bool SeekTo(std::FILE* file, std::int64_t offset) {
    return offset >= 0 && ::fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0;
}

std::int64_t FileSize(std::FILE* file) {
    std::int64_t here = Tell(file);
    if (::fseeko(file, 0, SEEK_END) != 0) return -1;
    std::int64_t size = Tell(file);
    SeekTo(file, here);
    return size;
}

struct CChunkHeader {
    char m_id[4];
    std::uint32_t m_size;
    std::int64_t m_contentOffset;
};

// Reads chunk headers from the current position until one has the id, or the
// region ends at `end`; each skipped chunk is passed over with its pad byte.
bool FindChunk(std::FILE* file, const char (&id)[5], std::int64_t end, CChunkHeader* found) {
    while (Tell(file) + 8 <= end) {
        std::uint8_t header[8];
        if (!ReadExactly(file, header, 8)) return false;
        CChunkHeader chunk{};
        std::memcpy(chunk.m_id, header, 4);
        chunk.m_size = LittleEndian32(header + 4);
        chunk.m_contentOffset = Tell(file);
        if (std::memcmp(chunk.m_id, id, 4) == 0) {
            *found = chunk;
            return true;
        }
        std::int64_t next = chunk.m_contentOffset + chunk.m_size + (chunk.m_size & 1);
        if (next > end || !SeekTo(file, next)) return false;
    }
    return false;
}

}  // namespace

bool ReadRiffWave(std::FILE* file, CRiffWave* wave) {
    *wave = CRiffWave{};
    std::int64_t fileSize = FileSize(file);
    if (fileSize < 12 || !SeekTo(file, 0)) return false;
    std::uint8_t riff[12];
    if (!ReadExactly(file, riff, 12) || std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0)
        return false;
    wave->m_riffSize = LittleEndian32(riff + 4);
    // The form ends where its size says or where the file does, whichever is first.
    std::int64_t formEnd = std::min<std::int64_t>(8 + static_cast<std::int64_t>(wave->m_riffSize), fileSize);

    CChunkHeader format{};
    if (!FindChunk(file, "fmt ", formEnd, &format)) return false;
    if (format.m_size > MAX_FORMAT_CHUNK || format.m_contentOffset + format.m_size > fileSize) return false;
    wave->m_format.assign(std::max<std::uint32_t>(format.m_size, 18), 0);
    if (!ReadExactly(file, wave->m_format.data(), format.m_size)) return false;
    if (!SeekTo(file, format.m_contentOffset + format.m_size + (format.m_size & 1))) return false;

    CChunkHeader data{};
    if (!FindChunk(file, "data", formEnd, &data)) return false;
    if (data.m_contentOffset > std::numeric_limits<std::uint32_t>::max()) return false;
    wave->m_dataOffset = static_cast<std::uint32_t>(data.m_contentOffset);
    // A data chunk that claims more than the file holds plays what is there.
    wave->m_dataSize = static_cast<std::uint32_t>(
        std::min<std::int64_t>(data.m_size, std::max<std::int64_t>(0, fileSize - data.m_contentOffset)));
    return true;
}

platform::sound::CPcmFormat PcmFormatOf(const std::vector<std::uint8_t>& chunk) {
    platform::sound::CPcmFormat format{};
    if (chunk.size() < 16) return platform::sound::CPcmFormat{0, 0, 0, 0, 0, 0};
    format.m_formatTag = LittleEndian16(&chunk[0]);
    format.m_channels = LittleEndian16(&chunk[2]);
    format.m_samplesPerSec = LittleEndian32(&chunk[4]);
    format.m_avgBytesPerSec = LittleEndian32(&chunk[8]);
    format.m_blockAlign = LittleEndian16(&chunk[12]);
    format.m_bitsPerSample = LittleEndian16(&chunk[14]);
    return format;
}

bool IsId3Header(const std::uint8_t header[10]) { return std::memcmp(header, "ID3", 3) == 0; }

std::uint32_t Id3TagSize(const std::uint8_t header[10]) {
    return static_cast<std::uint32_t>(header[6] & 0x7F) << 21 | static_cast<std::uint32_t>(header[7] & 0x7F) << 14 |
           static_cast<std::uint32_t>(header[8] & 0x7F) << 7 | static_cast<std::uint32_t>(header[9] & 0x7F);
}

std::uint32_t SkipId3Tag(std::FILE* file) {
    std::uint8_t header[10];
    if (!SeekTo(file, 0) || !ReadExactly(file, header, 10) || !IsId3Header(header)) {
        SeekTo(file, 0);
        return 0;
    }
    const std::uint64_t size = Id3TagSize(header);
    std::uint64_t total = 0;
    while (total < size) {
        std::uint8_t frame[10];
        if (!ReadExactly(file, frame, 10)) break;  // the file ends inside the tag
        std::uint32_t frameSize = BigEndian32(frame + 4);
        if (frameSize == 0) {
            // Padding: the rest of the tag after this header.
            std::uint64_t rest = size > total + 10 ? size - total - 10 : 0;
            ::fseeko(file, static_cast<off_t>(rest), SEEK_CUR);
            total = size;
            break;
        }
        if (::fseeko(file, static_cast<off_t>(frameSize), SEEK_CUR) != 0) break;
        total += static_cast<std::uint64_t>(frameSize) + 10;
    }
    // Offsets are 32-bit; a tag that claims more than that is past any file played.
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(total, std::numeric_limits<std::uint32_t>::max() - 12));
}

CMpegHeader ParseMpegHeader(const std::uint8_t b[4]) {
    static constexpr std::int32_t MPEG1_RATES[15] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
    static constexpr std::int32_t MPEG2_RATES[15] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
    static constexpr std::int32_t MPEG1_SAMPLE_RATES[3] = {44100, 48000, 32000};
    static constexpr std::int32_t MPEG2_SAMPLE_RATES[3] = {22050, 24000, 16000};

    CMpegHeader header;
    if (b[0] != 0xFF || (b[1] & 0xF0) != 0xF0) return header;
    std::uint32_t version = (b[1] >> 3) & 3;
    std::uint32_t rateIndex = b[2] >> 4;
    std::uint32_t sampleIndex = (b[2] >> 2) & 3;
    if (rateIndex == 15 || sampleIndex == 3) return header;
    header.m_synced = true;
    if (version != 3 && version != 2) {
        header.m_supported = false;
        return header;
    }
    bool mpeg1 = version == 3;
    header.m_stream.m_version = mpeg1 ? 1 : 2;
    header.m_stream.m_bitRate = mpeg1 ? MPEG1_RATES[rateIndex] : MPEG2_RATES[rateIndex];
    header.m_stream.m_sampleRate = mpeg1 ? MPEG1_SAMPLE_RATES[sampleIndex] : MPEG2_SAMPLE_RATES[sampleIndex];
    header.m_stream.m_padding = (b[2] >> 1) & 1;
    header.m_stream.m_channels = (b[3] >> 6) == 3 ? 1 : 2;
    return header;
}

CMpegHeader ReadMpegHeader(std::FILE* file) {
    std::int64_t here = Tell(file);
    std::uint8_t bytes[4] = {0, 0, 0, 0};
    bool read = ReadExactly(file, bytes, 4);
    SeekTo(file, here);
    return read ? ParseMpegHeader(bytes) : CMpegHeader{};
}

CMp3Format MakeMp3Format(const platform::mp3::CStreamInfo& stream) {
    CMp3Format format;
    format.m_channels = static_cast<std::uint16_t>(stream.m_channels);
    format.m_samplesPerSec = static_cast<std::uint32_t>(stream.m_sampleRate);
    format.m_avgBytesPerSec = static_cast<std::uint32_t>(stream.m_bitRate) * 1000 / 8;
    format.m_flags = stream.m_padding ? 1 : 2;
    std::uint32_t padding = stream.m_padding ? 1 : 0;
    format.m_blockSize = static_cast<std::uint16_t>(
        padding + static_cast<std::uint32_t>(stream.m_bitRate) * 1152000 / static_cast<std::uint32_t>(stream.m_sampleRate) / 8);
    return format;
}

}  // namespace audio
