// The header rules of the sound files: the MPEG frame header, the ID3v2 tag
// walk, the RIFF walk; and the volume mapping.
#include "TempDir.h"
#include "ToneFixtures.h"
#include "audio/CSoundPlayer.h"
#include "audio/SoundFileFormats.h"
#include "platform/base/fs.h"

#include <gtest/gtest.h>

#include <cstdio>

using namespace audio;

namespace {

// Wraps the platform open-for-read call, which takes a UTF-16 path, so each case can open the file
// that the scratch directory just wrote.
platform::fs::CFile Open(const std::filesystem::path& path) { return platform::fs::OpenForRead(path.u16string()); }

// An ID3v2 header whose size field holds `size` seven bits per byte.
std::string Id3Header(std::uint32_t size) {
    // Builds a version-3 header with zero revision and flags. Each size byte keeps only its low
    // seven bits, so a size of 32 is written as 00 00 00 20; sizes above 2^28 - 1 lose their top
    // bits.
    std::string header = "ID3\x03";
    header += std::string("\0\0", 2);
    for (int shift : {21, 14, 7, 0}) header.push_back(static_cast<char>((size >> shift) & 0x7F));
    return header;
}
// Builds a version-3 frame: a four-character id, a plain big-endian size (not seven bits per
// byte), two zero flag bytes, then the content. The frame takes 10 bytes plus its content, so
// "title" gives 15 bytes.
std::string Id3Frame(const char* id, const std::string& content) {
    std::string frame(id, 4);
    for (int shift : {24, 16, 8, 0}) frame.push_back(static_cast<char>((content.size() >> shift) & 0xFF));
    return frame + std::string("\0\0", 2) + content;
}

}  // namespace

TEST(MpegHeader, FieldsFollowTheHeaderBits) {
    struct CCase {
        std::uint8_t m_bytes[4];
        bool m_synced, m_supported;
        std::int32_t m_version, m_bitRate, m_sampleRate, m_channels;
        bool m_padding;
        std::uint16_t m_blockSize;
        std::uint32_t m_bytesPerSecond;
    };
    // In the first case, 144 × 128000 / 44100 = 417.96 is cut to a block of 417 bytes. The padded
    // case adds one byte to make 418. Bytes per second are 128000 / 8 = 16000. A header that does
    // not sync keeps the parser's defaults, and the expected values show those defaults match the
    // first case, with m_supported still true.
    const CCase cases[] = {
        {{0xFF, 0xFB, 0x90, 0x64}, true, true, 1, 128, 44100, 2, false, 417, 16000},
        {{0xFF, 0xFB, 0x92, 0xC4}, true, true, 1, 128, 44100, 1, true, 418, 16000},
        {{0xFF, 0xF3, 0x84, 0x00}, true, true, 2, 64, 24000, 2, false, 384, 8000},  // MPEG-2
        {{0x00, 0xFB, 0x90, 0x64}, false, true, 1, 128, 44100, 2, false, 417, 16000},  // no sync: the defaults
        {{0xFF, 0xFB, 0xF0, 0x64}, false, true, 1, 128, 44100, 2, false, 417, 16000},  // bit-rate entry 15 is reserved
        {{0xFF, 0xFB, 0x9C, 0x64}, false, true, 1, 128, 44100, 2, false, 417, 16000},  // sample-rate entry 3 is reserved
    };
    for (const CCase& c : cases) {
        CMpegHeader header = ParseMpegHeader(c.m_bytes);
        SCOPED_TRACE(::testing::Message() << std::hex << int(c.m_bytes[0]) << ' ' << int(c.m_bytes[1]) << ' '
                                          << int(c.m_bytes[2]) << ' ' << int(c.m_bytes[3]));
        EXPECT_EQ(header.m_synced, c.m_synced);
        EXPECT_EQ(header.m_supported, c.m_supported);
        EXPECT_EQ(header.m_stream.m_version, c.m_version);
        EXPECT_EQ(header.m_stream.m_bitRate, c.m_bitRate);
        EXPECT_EQ(header.m_stream.m_sampleRate, c.m_sampleRate);
        EXPECT_EQ(header.m_stream.m_channels, c.m_channels);
        EXPECT_EQ(header.m_stream.m_padding, c.m_padding);
        CMp3Format format = MakeMp3Format(header.m_stream);
        EXPECT_EQ(format.m_blockSize, c.m_blockSize);
        EXPECT_EQ(format.m_avgBytesPerSec, c.m_bytesPerSecond);
        EXPECT_EQ(format.m_flags, c.m_padding ? 1u : 2u);
    }
    const std::uint8_t mpeg25[4] = {0xFF, 0xE3, 0x90, 0x64};  // top four bits of byte 1 not all set: no sync
    EXPECT_FALSE(ParseMpegHeader(mpeg25).m_synced);
    const std::uint8_t reservedVersion[4] = {0xFF, 0xF3 & 0xEF, 0x90, 0x64};  // version bits 01 under a broken sync
    EXPECT_FALSE(ParseMpegHeader(reservedVersion).m_synced);
}

TEST(Id3Tag, SizeIsSevenBitsPerByte) {
    // The size bytes 00 00 02 01 give 2 × 128 + 1 = 257.
    const std::uint8_t header[10] = {'I', 'D', '3', 3, 0, 0, 0x00, 0x00, 0x02, 0x01};
    EXPECT_TRUE(IsId3Header(header));
    EXPECT_EQ(Id3TagSize(header), 257u);
    const std::uint8_t largest[10] = {'I', 'D', '3', 3, 0, 0, 0xFF, 0x7F, 0x7F, 0x7F};
    EXPECT_EQ(Id3TagSize(largest), (1u << 28) - 1) << "the top bit of each byte is not part of the size";
}

TEST(Id3Tag, WalkEndsAtPaddingAndAtTheEndOfTheFile) {
    CTempDir dir;
    const std::string audio = "\xFF\xFB\x90\x64 audio";
    struct CCase {
        const char* m_name;
        std::string m_bytes;
        std::uint32_t m_walked;
        long m_position;  // where the file stands afterwards
    };
    std::string frames = Id3Frame("TIT2", "title") + Id3Frame("TPE1", "someone");  // 15 + 17 bytes
    // The walk returns the tag size it reached, and the file is then left after the 10-byte header
    // plus that size. With padding, the declared 100 is returned and the file stands at 110. When
    // the declared size runs past the file, the walk stops after the 32 bytes of frames that are
    // there. For a frame size of 7F 00 00 00, the walk returns 0x7F000000 plus the 10-byte frame
    // header, and the position is not checked.
    const CCase cases[] = {
        {"none", audio, 0, 0},
        {"frames", Id3Header(32) + frames + audio, 32, 42},
        {"padded", Id3Header(100) + frames + std::string(68, '\0') + audio, 100, 110},
        {"past the end", Id3Header(100000) + frames, 32, 42},
        {"frame past the end", Id3Header(100) + Id3Frame("APIC", "x").substr(0, 4) + std::string("\x7F\0\0\0\0\0", 6), 0x7F00000Au, -1},
    };
    for (const CCase& c : cases) {
        platform::fs::CFile file = Open(dir.Write(c.m_name, c.m_bytes));
        EXPECT_EQ(SkipId3Tag(file.get()), c.m_walked) << c.m_name;
        if (c.m_position >= 0) {
            EXPECT_EQ(std::ftell(file.get()), c.m_position) << c.m_name;
        }
    }
    platform::fs::CFile tagged = Open(dir.Write("tagged", Id3Header(32) + frames + audio));
    SkipId3Tag(tagged.get());
    // The header is read at offset 42, right after the tag, and the file is moved back there
    // afterwards.
    CMpegHeader header = ReadMpegHeader(tagged.get());
    EXPECT_TRUE(header.m_synced);
    EXPECT_EQ(std::ftell(tagged.get()), 42) << "reading the header moves the file back";
}

TEST(RiffWave, FormatAndDataAreFoundAcrossOtherChunks) {
    CTempDir dir;
    std::string pcm(400, '\x11');
    std::string fmt18 = tone::FormatChunkContent(2, 44100, 16) + std::string("\0\0", 2);
    struct CCase {
        const char* m_name;
        std::string m_bytes;
        bool m_found;
        std::size_t m_formatBytes;
        std::uint32_t m_dataOffset, m_dataSize;
    };
    // Data offsets are counted from the 12-byte RIFF header, where each chunk adds 8 bytes plus
    // its content rounded up to an even size. For "LIST first", fmt takes 8 + 18, so the next
    // chunk starts at 38. LIST takes 8 + 34, so data starts at 80, and its samples begin at 88. A
    // 16-byte fmt is widened to 18 bytes with a zero cbSize. A cut data chunk reports only the
    // bytes that are there, and an fmt size of 0xFFFFFFF0 is rejected.
    const CCase cases[] = {
        {"fmt 16", tone::RiffWave(tone::Chunk("fmt ", tone::FormatChunkContent(2, 44100, 16)) + tone::Chunk("data", pcm)), true, 18, 44, 400},
        {"LIST first", tone::RiffWave(tone::Chunk("fmt ", fmt18) + tone::Chunk("LIST", std::string(33, 'i')) + tone::Chunk("data", pcm)), true, 18, 38 + 42 + 8, 400},
        {"chunk before fmt", tone::RiffWave(tone::Chunk("JUNK", "ab") + tone::Chunk("fmt ", fmt18) + tone::Chunk("data", pcm)), true, 18, 56, 400},
        {"data cut short", tone::RiffWave(tone::Chunk("fmt ", fmt18) + tone::Chunk("data", pcm)).substr(0, 46 + 100), true, 18, 46, 100},
        {"no data", tone::RiffWave(tone::Chunk("fmt ", fmt18) + tone::Chunk("LIST", "abcd")), false, 0, 0, 0},
        {"no fmt", tone::RiffWave(tone::Chunk("data", pcm)), false, 0, 0, 0},
        {"fmt of 4 GB", tone::RiffWave(std::string("fmt \xF0\xFF\xFF\xFF", 8) + fmt18 + tone::Chunk("data", pcm)), false, 0, 0, 0},
        {"not RIFF", "RIFX" + tone::RiffWave(tone::Chunk("fmt ", fmt18)).substr(4), false, 0, 0, 0},
        {"empty", "", false, 0, 0, 0},
    };
    for (const CCase& c : cases) {
        platform::fs::CFile file = Open(dir.Write(c.m_name, c.m_bytes));
        CRiffWave wave;
        // ASSERT stops the test at the first case whose result differs, so the fields of a wave
        // that was not found are never read.
        ASSERT_EQ(ReadRiffWave(file.get(), &wave), c.m_found) << c.m_name;
        if (!c.m_found) continue;
        EXPECT_EQ(wave.m_format.size(), c.m_formatBytes) << c.m_name;
        EXPECT_EQ(wave.m_format[16], 0) << c.m_name;  // cbSize 0
        EXPECT_EQ(wave.m_format[17], 0) << c.m_name;
        EXPECT_EQ(wave.m_dataOffset, c.m_dataOffset) << c.m_name;
        EXPECT_EQ(wave.m_dataSize, c.m_dataSize) << c.m_name;
        // A successful read leaves the file at the first sample.
        EXPECT_EQ(std::ftell(file.get()), static_cast<long>(c.m_dataOffset)) << c.m_name;
        platform::sound::CPcmFormat pcmFormat = PcmFormatOf(wave.m_format);
        EXPECT_EQ(pcmFormat.m_channels, 2);
        EXPECT_EQ(pcmFormat.m_samplesPerSec, 44100u);
        EXPECT_EQ(pcmFormat.m_blockAlign, 4);
    }
}

TEST(SoundVolume, NaturalLogarithmInHundredthsOfADecibel) {
    // The expected values match 1500 × ln(volume) truncated toward zero: 0.5 gives -1039.7, so
    // -1039, and 0.1 gives -3453.9, so -3453. Volumes above 1 give 0. Zero, negative values and
    // NaN give -10000, and 1e-9 would reach -31084, so it also stops at -10000.
    const std::pair<double, std::int32_t> cases[] = {
        {0.0, -10000}, {2.0, 0}, {1.0, 0}, {0.5, -1039}, {0.1, -3453}, {-1.0, -10000}, {1e-9, -10000}, {std::nan(""), -10000},
    };
    for (auto [volume, expected] : cases) EXPECT_EQ(VolumeToHundredthsOfDecibel(volume), expected) << volume;
}
