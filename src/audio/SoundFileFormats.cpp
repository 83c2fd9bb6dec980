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
// Seven bits from each of four bytes, most significant first (the sizes of ID3v2).
std::uint32_t Syncsafe32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0] & 0x7F) << 21 | static_cast<std::uint32_t>(p[1] & 0x7F) << 14 |
           static_cast<std::uint32_t>(p[2] & 0x7F) << 7 | static_cast<std::uint32_t>(p[3] & 0x7F);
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

namespace {

// The GUID of an extensible format's sub-format: the plain format tag in its
// first two bytes, then these fourteen.
constexpr std::uint8_t SUBFORMAT_GUID_TAIL[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                                  0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
constexpr std::size_t EXTENSIBLE_CHUNK_BYTES = 40;  // 18 + 22 bytes of extension

// The plain tag an extensible chunk stands for, or WAVE_FORMAT_EXTENSIBLE
// when it names none that is played.
std::uint16_t ExtensibleSubFormat(const std::vector<std::uint8_t>& chunk) {
    if (chunk.size() < EXTENSIBLE_CHUNK_BYTES || LittleEndian16(&chunk[16]) < 22) return WAVE_FORMAT_EXTENSIBLE;
    std::uint16_t validBits = LittleEndian16(&chunk[18]);
    if (validBits > LittleEndian16(&chunk[14])) return WAVE_FORMAT_EXTENSIBLE;
    if (std::memcmp(&chunk[26], SUBFORMAT_GUID_TAIL, sizeof SUBFORMAT_GUID_TAIL) != 0) return WAVE_FORMAT_EXTENSIBLE;
    std::uint16_t tag = LittleEndian16(&chunk[24]);
    return tag == platform::sound::FORMAT_PCM || tag == platform::sound::FORMAT_IEEE_FLOAT ? tag : WAVE_FORMAT_EXTENSIBLE;
}

}  // namespace

platform::sound::CPcmFormat PcmFormatOf(const std::vector<std::uint8_t>& chunk) {
    platform::sound::CPcmFormat format{};
    if (chunk.size() < 16) return platform::sound::CPcmFormat{0, 0, 0, 0, 0, 0};
    format.m_formatTag = LittleEndian16(&chunk[0]);
    format.m_channels = LittleEndian16(&chunk[2]);
    format.m_samplesPerSec = LittleEndian32(&chunk[4]);
    format.m_avgBytesPerSec = LittleEndian32(&chunk[8]);
    format.m_blockAlign = LittleEndian16(&chunk[12]);
    format.m_bitsPerSample = LittleEndian16(&chunk[14]);
    if (format.m_formatTag == WAVE_FORMAT_EXTENSIBLE) format.m_formatTag = ExtensibleSubFormat(chunk);
    return format;
}

bool IsId3Header(const std::uint8_t header[10]) { return std::memcmp(header, "ID3", 3) == 0; }

std::uint32_t Id3TagSize(const std::uint8_t header[10]) { return Syncsafe32(header + 6); }

namespace {

// Tag header flags.
constexpr std::uint8_t ID3_UNSYNCHRONISED = 0x80;
constexpr std::uint8_t ID3_EXTENDED_HEADER = 0x40;  // versions 3 and 4; compression in version 2
constexpr std::uint8_t ID3_FOOTER = 0x10;           // version 4
constexpr std::uint32_t ID3_HEADER_BYTES = 10;

// Reads the body of an ID3v2 tag from just after its header. Sizes inside
// the tag count the bytes before unsynchronisation; when the tag is stored
// unsynchronised, each 0x00 that follows a 0xFF is an added byte and is read
// past without being counted. Stored() is the file bytes read so far.
class CId3Body {
public:
    CId3Body(std::FILE* file, bool unsynchronised) : m_file(file), m_unsynchronised(unsynchronised) {}

    bool Read(std::uint8_t* to, std::uint64_t bytes) {
        if (!m_unsynchronised) {
            if (!ReadExactly(m_file, to, bytes)) return false;
            m_stored += bytes;
            return true;
        }
        for (std::uint64_t i = 0; i < bytes; ++i) {
            int byte = NextUnsynchronised();
            if (byte < 0) return false;
            to[i] = static_cast<std::uint8_t>(byte);
        }
        return true;
    }
    bool Skip(std::uint64_t bytes) {
        if (!m_unsynchronised) {
            if (bytes > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()) ||
                ::fseeko(m_file, static_cast<off_t>(bytes), SEEK_CUR) != 0)
                return false;
            m_stored += bytes;
            return true;
        }
        for (std::uint64_t i = 0; i < bytes; ++i)
            if (NextUnsynchronised() < 0) return false;
        return true;
    }
    std::uint64_t Stored() const { return m_stored; }

private:
    int NextUnsynchronised() {
        int byte = std::fgetc(m_file);
        if (byte == 0 && m_afterFF) byte = std::fgetc(m_file), ++m_stored;
        if (byte < 0) return -1;
        ++m_stored;
        m_afterFF = byte == 0xFF;
        return byte;
    }

    std::FILE* m_file;
    bool m_unsynchronised;
    bool m_afterFF = false;
    std::uint64_t m_stored = 0;
};

// The size of a frame from its header, by the tag's version.
std::uint64_t Id3FrameSize(int version, const std::uint8_t* header) {
    if (version == 2) return static_cast<std::uint64_t>(header[3]) << 16 | header[4] << 8 | header[5];
    return version == 4 ? Syncsafe32(header + 4) : BigEndian32(header + 4);
}

// Skips the extended header of a version 3 or 4 tag. Its size field counts
// the bytes after itself in version 3 and the whole header in version 4.
// False when it is cut short or claims more than the tag holds.
bool SkipExtendedHeader(CId3Body& body, int version, std::uint64_t tagSize) {
    std::uint8_t field[4];
    if (!body.Read(field, 4)) return false;
    std::uint64_t rest = version == 3 ? BigEndian32(field) : std::max<std::uint64_t>(Syncsafe32(field), 4) - 4;
    return body.Stored() + rest <= tagSize && body.Skip(rest);
}

// Walks the frames of a tag of version 2, 3 or 4 after its header (and
// extended header); returns the walked total.
std::uint64_t WalkId3Frames(CId3Body& body, std::FILE* file, int version, std::uint64_t tagSize) {
    const std::uint64_t headerBytes = version == 2 ? 6 : 10;
    std::uint64_t total = body.Stored();
    while (total < tagSize) {
        std::uint8_t header[10];
        if (!body.Read(header, headerBytes)) break;  // the file ends inside the tag
        std::uint64_t frameSize = Id3FrameSize(version, header);
        if (frameSize == 0) {
            // Padding: the rest of the tag after this header.
            SeekTo(file, static_cast<std::int64_t>(ID3_HEADER_BYTES + tagSize));
            return tagSize;
        }
        // Plain bytes are sought past, even past the end of the file;
        // unsynchronised ones are read, and end with it.
        if (!body.Skip(frameSize)) break;
        total = body.Stored();
    }
    return total;
}

}  // namespace

std::uint32_t SkipId3Tag(std::FILE* file) {
    std::uint8_t header[ID3_HEADER_BYTES];
    if (!SeekTo(file, 0) || !ReadExactly(file, header, ID3_HEADER_BYTES) || !IsId3Header(header)) {
        SeekTo(file, 0);
        return 0;
    }
    const int version = header[3];
    const std::uint8_t flags = header[5];
    const std::uint64_t size = Id3TagSize(header);
    std::uint64_t total = size;
    bool known = version == 2 || version == 3 || version == 4;
    if (!known || (version == 2 && (flags & ID3_EXTENDED_HEADER))) {
        // A layout not known, or compressed frames: the tag is passed over whole.
        SeekTo(file, static_cast<std::int64_t>(ID3_HEADER_BYTES + size));
    } else {
        CId3Body body(file, version < 4 && (flags & ID3_UNSYNCHRONISED));
        if (version > 2 && (flags & ID3_EXTENDED_HEADER) && !SkipExtendedHeader(body, version, size)) {
            SeekTo(file, static_cast<std::int64_t>(ID3_HEADER_BYTES + size));
        } else {
            total = WalkId3Frames(body, file, version, size);
        }
    }
    if (version == 4 && (flags & ID3_FOOTER) && total == size) {
        total += ID3_HEADER_BYTES;
        ::fseeko(file, ID3_HEADER_BYTES, SEEK_CUR);
    }
    // Offsets are 32-bit; a tag that claims more than that is past any file played.
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(total, std::numeric_limits<std::uint32_t>::max() - 12));
}

namespace {

constexpr std::uint64_t ID3V1_BYTES = 128;
constexpr std::uint64_t ID3V1_EXTENDED_BYTES = 227;  // "TAG+", in front of an ID3v1 tag
constexpr std::uint64_t APE_FOOTER_BYTES = 32;
constexpr std::uint32_t APE_HAS_HEADER = 0x80000000u;
constexpr std::uint64_t LYRICS3_TRAILER_BYTES = 15;  // six digits of size, then "LYRICS200"

bool BytesAre(std::FILE* file, std::uint64_t offset, const char* text, std::size_t bytes) {
    std::uint8_t read[16];
    return bytes <= sizeof read && SeekTo(file, static_cast<std::int64_t>(offset)) && ReadExactly(file, read, bytes) &&
           std::memcmp(read, text, bytes) == 0;
}

// The bytes of a tag that ends at `end` and starts at or after `start`; 0 when none does.
std::uint64_t TrailingTagBytes(std::FILE* file, std::uint64_t start, std::uint64_t end) {
    const std::uint64_t room = end - start;
    if (room >= ID3V1_BYTES && BytesAre(file, end - ID3V1_BYTES, "TAG", 3)) {
        bool extended = room >= ID3V1_BYTES + ID3V1_EXTENDED_BYTES &&
                        BytesAre(file, end - ID3V1_BYTES - ID3V1_EXTENDED_BYTES, "TAG+", 4);
        return ID3V1_BYTES + (extended ? ID3V1_EXTENDED_BYTES : 0);
    }
    std::uint8_t footer[APE_FOOTER_BYTES];
    if (room >= APE_FOOTER_BYTES && BytesAre(file, end - APE_FOOTER_BYTES, "APETAGEX", 8) &&
        SeekTo(file, static_cast<std::int64_t>(end - APE_FOOTER_BYTES)) && ReadExactly(file, footer, sizeof footer)) {
        // The size counts the items and the footer; a header may precede them.
        std::uint64_t bytes = LittleEndian32(footer + 12);
        bool hasHeader = (LittleEndian32(footer + 20) & APE_HAS_HEADER) != 0;
        if (hasHeader) bytes += APE_FOOTER_BYTES;
        if (bytes < APE_FOOTER_BYTES || bytes > room) return 0;
        return !hasHeader || BytesAre(file, end - bytes, "APETAGEX", 8) ? bytes : 0;
    }
    std::uint8_t trailer[LYRICS3_TRAILER_BYTES];
    if (room >= LYRICS3_TRAILER_BYTES && BytesAre(file, end - 9, "LYRICS200", 9) &&
        SeekTo(file, static_cast<std::int64_t>(end - LYRICS3_TRAILER_BYTES)) && ReadExactly(file, trailer, 6)) {
        std::uint64_t bytes = 0;
        for (int i = 0; i < 6; ++i) {
            if (trailer[i] < '0' || trailer[i] > '9') return 0;
            bytes = bytes * 10 + (trailer[i] - '0');
        }
        bytes += LYRICS3_TRAILER_BYTES;
        return bytes <= room && BytesAre(file, end - bytes, "LYRICSBEGIN", 11) ? bytes : 0;
    }
    std::uint8_t id3Footer[ID3_HEADER_BYTES];
    if (room >= 2 * ID3_HEADER_BYTES && BytesAre(file, end - ID3_HEADER_BYTES, "3DI", 3) &&
        SeekTo(file, static_cast<std::int64_t>(end - ID3_HEADER_BYTES)) && ReadExactly(file, id3Footer, sizeof id3Footer)) {
        std::uint64_t bytes = Id3TagSize(id3Footer) + 2 * ID3_HEADER_BYTES;
        return bytes <= room && BytesAre(file, end - bytes, "ID3", 3) ? bytes : 0;
    }
    return 0;
}

}  // namespace

std::uint64_t Mp3AudioEnd(std::FILE* file, std::uint64_t audioStart) {
    const std::int64_t here = Tell(file);
    const std::int64_t size = FileSize(file);
    std::uint64_t end = size > 0 ? static_cast<std::uint64_t>(size) : 0;
    if (audioStart > end) audioStart = end;
    // Each tag found moves the end to its start; a handful of tags at most.
    for (int tags = 0; tags < 8; ++tags) {
        std::uint64_t bytes = TrailingTagBytes(file, audioStart, end);
        if (bytes == 0) break;
        end -= bytes;
    }
    SeekTo(file, here);
    return end;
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
