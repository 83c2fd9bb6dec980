// WAV files in the sample formats that editors write: the format chunk's
// rules (plain and WAVE_FORMAT_EXTENSIBLE headers), and each format playing
// its tone at its frequency and level through the mixer and SDL's disk
// audio driver.
#include "SoundTestSession.h"
#include "TagFixtures.h"
#include "ToneFixtures.h"
#include "audio/SoundFileFormats.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace audio;
using namespace std::chrono_literals;

namespace {

constexpr std::uint16_t PCM = platform::sound::FORMAT_PCM;
constexpr std::uint16_t FLOAT = platform::sound::FORMAT_IEEE_FLOAT;

// The 40 bytes of an extensible format chunk: the plain fields under tag
// 0xFFFE, then cbSize 22, the valid bits, the channel mask and the GUID of
// the sub-format (the plain tag, then the fixed tail unless `foreignGuid`).
std::string ExtensibleChunkContent(int channels, int rate, int bits, int validBits, std::uint16_t subFormat,
                                   bool foreignGuid = false) {
    std::string fmt = tone::FormatChunkContent(channels, rate, bits);
    fmt[0] = '\xFE';
    fmt[1] = '\xFF';
    tone::PutLe(fmt, 22, 2);
    tone::PutLe(fmt, static_cast<std::uint32_t>(validBits), 2);
    tone::PutLe(fmt, channels == 2 ? 3 : 4, 4);  // front left and right, or front centre
    tone::PutLe(fmt, subFormat, 2);
    fmt += std::string("\0\0\0\0\x10\0\x80\0\0\xAA\0\x38\x9B\x71", 14);
    if (foreignGuid) fmt[fmt.size() - 1] = '\x72';
    return fmt;
}

std::vector<std::uint8_t> Bytes(const std::string& text) { return std::vector<std::uint8_t>(text.begin(), text.end()); }

// A sample of a sine tone in an encoding: 16-bit, or 32-bit float.
std::string FloatSamples(const std::vector<std::int16_t>& pcm) {
    std::string out(pcm.size() * 4, '\0');
    for (std::size_t i = 0; i < pcm.size(); ++i) {
        float value = pcm[i] / 32767.0f;
        std::memcpy(&out[i * 4], &value, 4);
    }
    return out;
}
std::string IntSamples(const std::vector<std::int16_t>& pcm) {
    return std::string(reinterpret_cast<const char*>(pcm.data()), pcm.size() * 2);
}

}  // namespace

TEST(WavFormat, ExtensibleHeadersNameTheirSubFormat) {
    std::string plain24 = tone::FormatChunkContent(1, 44100, 24);
    std::string float32 = tone::FormatChunkContent(2, 44100, 32);
    float32[0] = FLOAT;
    std::string float64 = tone::FormatChunkContent(2, 44100, 64);
    float64[0] = FLOAT;
    std::string float16 = tone::FormatChunkContent(2, 44100, 16);
    float16[0] = FLOAT;
    std::string padded24 = tone::FormatChunkContent(1, 44100, 24);
    padded24[12] = 4;  // 24 bits in 4-byte blocks needs the extensible header
    struct CCase {
        const char* m_name;
        std::string m_chunk;
        std::uint16_t m_tag;
        bool m_playable;
    };
    const CCase cases[] = {
        {"plain 24-bit", plain24, PCM, true},
        {"plain float", float32, FLOAT, true},
        {"extensible 16-bit stereo", ExtensibleChunkContent(2, 44100, 16, 16, PCM), PCM, true},
        {"extensible 24-bit", ExtensibleChunkContent(1, 48000, 24, 24, PCM), PCM, true},
        {"extensible 20 of 24 bits", ExtensibleChunkContent(2, 96000, 24, 20, PCM), PCM, true},
        {"extensible 32-bit, valid bits not given", ExtensibleChunkContent(1, 44100, 32, 0, PCM), PCM, true},
        {"extensible float", ExtensibleChunkContent(2, 44100, 32, 32, FLOAT), FLOAT, true},
        {"extensible MP3", ExtensibleChunkContent(2, 44100, 16, 16, 0x55), WAVE_FORMAT_EXTENSIBLE, false},
        {"extensible, foreign GUID", ExtensibleChunkContent(2, 44100, 16, 16, PCM, true), WAVE_FORMAT_EXTENSIBLE, false},
        {"extensible, more valid bits than bits", ExtensibleChunkContent(2, 44100, 16, 24, PCM), WAVE_FORMAT_EXTENSIBLE, false},
        {"extensible, cut after cbSize", ExtensibleChunkContent(2, 44100, 16, 16, PCM).substr(0, 20), WAVE_FORMAT_EXTENSIBLE, false},
        {"extensible, cbSize 0", ExtensibleChunkContent(2, 44100, 16, 16, PCM).substr(0, 16) + std::string(24, '\0'), WAVE_FORMAT_EXTENSIBLE, false},
        {"64-bit float", float64, FLOAT, false},
        {"16-bit float", float16, FLOAT, false},
        {"24 bits in 4-byte blocks", padded24, PCM, false},
        {"six channels", ExtensibleChunkContent(6, 44100, 24, 24, PCM), PCM, false},
    };
    for (const CCase& c : cases) {
        std::vector<std::uint8_t> chunk = Bytes(c.m_chunk);
        if (chunk.size() < 18) chunk.resize(18, 0);  // as the RIFF walk pads it
        platform::sound::CPcmFormat format = PcmFormatOf(chunk);
        EXPECT_EQ(format.m_formatTag, c.m_tag) << c.m_name;
        EXPECT_EQ(platform::sound::IsPlayableFormat(format), c.m_playable) << c.m_name;
    }
}

TEST(WavFormat, EachFormatPlaysItsToneAtItsFrequencyAndLevel) {
    CSoundTestSession session;
    constexpr double LEVEL = 0.1 * 32767;  // the peak of every tone
    struct CCase {
        std::string m_name;
        std::string m_bytes;
        double m_left, m_right;  // Hz
    };
    auto stereo = [&](double left, double right, int rate) {
        std::vector<std::int16_t> l = tone::MakeTone(left, 0.25, LEVEL, rate, 1), r = tone::MakeTone(right, 0.25, LEVEL, rate, 1);
        std::vector<std::int16_t> both;
        for (std::size_t i = 0; i < l.size(); ++i) both.insert(both.end(), {l[i], r[i]});
        return both;
    };
    const std::vector<CCase> cases = {
        // Made by sox (tests/data/sound/make_fixtures.sh), 22050 Hz.
        {"ext_pcm24_stereo.wav", tags::Fixture("ext_pcm24_stereo.wav"), 440, 880},
        {"ext_pcm32_mono.wav", tags::Fixture("ext_pcm32_mono.wav"), 332, 332},
        {"pcm24_mono.wav", tags::Fixture("pcm24_mono.wav"), 552, 552},
        {"float32_mono.wav", tags::Fixture("float32_mono.wav"), 660, 660},
        {"pcm8_mono.wav", tags::Fixture("pcm8_mono.wav"), 772, 772},
        // The extensible headers that sox does not write for one or two
        // channels, made here, 44100 Hz.
        {"ext_pcm16_stereo.wav",
         tone::RiffWave(tone::Chunk("fmt ", ExtensibleChunkContent(2, 44100, 16, 16, PCM)) +
                        tone::Chunk("data", IntSamples(stereo(1000, 1200, 44100)))),
         1000, 1200},
        {"ext_float_stereo.wav",
         tone::RiffWave(tone::Chunk("fmt ", ExtensibleChunkContent(2, 44100, 32, 32, FLOAT)) +
                        tone::Chunk("data", FloatSamples(stereo(1400, 1600, 44100)))),
         1400, 1600},
    };
    std::vector<std::u16string> paths;
    for (const CCase& c : cases) {
        ASSERT_GT(c.m_bytes.size(), 1000u) << c.m_name;
        paths.push_back(session.File(c.m_name, c.m_bytes));
    }
    CSoundManager& manager = session.Manager();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const std::int32_t id = static_cast<std::int32_t>(i) + 1;
        ASSERT_TRUE(manager.Load(paths[i], id)) << cases[i].m_name;
        manager.SetVolume(id, 1.0);
    }
    for (std::size_t i = 0; i < cases.size(); ++i) manager.Play(static_cast<std::int32_t>(i) + 1);
    session.Run(1600ms);
    std::vector<std::int16_t> out = session.Finish();

    constexpr std::size_t RATE = 44100;
    std::size_t onset = 0;
    while (onset + 441 < out.size() / 2 && tone::Rms(out, onset, 441) < 300) onset += 441 / 4;
    ASSERT_LT(onset, RATE / 2) << "the sounds start at once";
    const std::size_t first = onset + RATE / 10, count = RATE;
    ASSERT_GT(out.size() / 2, first + count);
    // All tones together, each looping without a gap: every one at its level
    // on its channel, and nothing of it on the other.
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.m_name);
        EXPECT_NEAR(tone::AmplitudeAt(out, first, count, c.m_left, 0), LEVEL, LEVEL * 0.05);
        EXPECT_NEAR(tone::AmplitudeAt(out, first, count, c.m_right, 1), LEVEL, LEVEL * 0.05);
        if (c.m_left != c.m_right) {
            EXPECT_LT(tone::AmplitudeAt(out, first, count, c.m_left, 1), LEVEL * 0.02) << "left only on the left";
            EXPECT_LT(tone::AmplitudeAt(out, first, count, c.m_right, 0), LEVEL * 0.02) << "right only on the right";
        }
    }
    // Nothing else: each channel holds one tone of each file, and the sum of
    // their powers is all the output holds.
    const double tonesRms = LEVEL * std::sqrt(static_cast<double>(cases.size()) / 2);
    EXPECT_NEAR(tone::Rms(out, first, count), tonesRms, tonesRms * 0.03);
}
