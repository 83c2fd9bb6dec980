// The MP3 codec layer: feed-mode decoding to the buffer's PCM format, the
// queueing of input between conversions, and the size questions.
#include "../audio/ToneFixtures.h"
#include "platform/mp3/mp3.h"

#include <gtest/gtest.h>

namespace mp3 = platform::mp3;
namespace sound = platform::sound;

namespace {

// Decodes everything, feeding `step` bytes whenever the decoder asks, into
// reads of at most `readBytes`.
std::vector<std::int16_t> DecodeAll(mp3::CDecoder& decoder, const std::string& file, std::size_t step,
                                    std::size_t readBytes) {
    // Reads until the decoder asks for input, then feeds the next step bytes. The loop ends only
    // when the decoder asks for more after the whole file was fed, so output queued after the last
    // feed is still drained.
    std::vector<std::int16_t> out;
    std::vector<std::uint8_t> chunk(readBytes);
    std::size_t fed = 0;
    while (true) {
        bool needMore = false;
        std::size_t got = decoder.Read(chunk.data(), chunk.size(), &needMore);
        // got is a byte count; those bytes are appended as 16-bit samples of the output format.
        out.insert(out.end(), reinterpret_cast<std::int16_t*>(chunk.data()),
                   reinterpret_cast<std::int16_t*>(chunk.data() + got));
        if (!needMore) continue;
        if (fed >= file.size()) break;
        std::size_t n = std::min(step, file.size() - fed);
        decoder.Feed(reinterpret_cast<const std::uint8_t*>(file.data()) + fed, n);
        fed += n;
    }
    return out;
}

}  // namespace

TEST(Mp3Codec, SizeQuestionsComeFromTheFrameHeader) {
    mp3::CStreamInfo mpeg1;  // 128 kbit/s, 44100 Hz
    // One MPEG-1 frame is 1152 samples, and at 4 bytes per output sample frame that is 4608 bytes.
    // At 128 kbit/s and 44100 Hz an input frame is 417 bytes, so 16 frames of PCM need 16 × 417
    // input bytes. One byte more rounds up to a second frame, and zero still asks for one.
    EXPECT_EQ(mp3::PcmBytesPerFrame(mpeg1, sound::OUTPUT_FORMAT), 1152u * 4);
    EXPECT_EQ(mp3::Mp3BytesForPcm(mpeg1, sound::OUTPUT_FORMAT, 16 * 4608), 16u * 417);
    EXPECT_EQ(mp3::Mp3BytesForPcm(mpeg1, sound::OUTPUT_FORMAT, 4608 + 1), 2u * 417) << "whole frames";
    EXPECT_EQ(mp3::Mp3BytesForPcm(mpeg1, sound::OUTPUT_FORMAT, 0), 417u) << "at least one";
    mp3::CStreamInfo mpeg2{2, 64, 22050, 1, true};
    EXPECT_EQ(mp3::PcmBytesPerFrame(mpeg2, sound::OUTPUT_FORMAT), 1152u * 4) << "576 samples at twice the rate";
    // 4608 output bytes are one frame's worth. The expected input is 72 × 64000 / 22050, which is
    // 208 in integer arithmetic, plus one: 209 bytes.
    EXPECT_EQ(mp3::Mp3BytesForPcm(mpeg2, sound::OUTPUT_FORMAT, 4608), 72u * 64000 / 22050 + 1);
}

TEST(Mp3Codec, DecodesToTheBufferFormatWhateverTheStream) {
    struct CCase { int m_rate; int m_channels; };
    for (CCase c : {CCase{44100, 2}, CCase{22050, 1}, CCase{48000, 2}}) {
        std::string file = tone::EncodeMp3(tone::MakeTone(500, 1.0, 10000, c.m_rate, c.m_channels), c.m_rate, c.m_channels);
        auto decoder = mp3::CDecoder::Open(sound::OUTPUT_FORMAT);
        ASSERT_TRUE(decoder);
        std::vector<std::int16_t> out = DecodeAll(*decoder, file, 4096, 16 * 4608);
        // out holds interleaved stereo samples at 44100 Hz whatever the source, so halving and
        // dividing by 44100 gives seconds. The 22050 Hz mono case passing shows resampling and
        // widening to both channels.
        double seconds = out.size() / 2 / 44100.0;
        EXPECT_NEAR(seconds, 1.05, 0.06) << c.m_rate;
        EXPECT_NEAR(tone::AmplitudeAt(out, 4410, 22050, 500), 10000, 800) << c.m_rate;
        EXPECT_NEAR(tone::AmplitudeAt(out, 4410, 22050, 500, 1), 10000, 800) << c.m_rate << " right channel";
    }
}

TEST(Mp3Codec, InputAndOutputThatDidNotFitStayQueued) {
    std::string file = tone::EncodeMp3(tone::MakeTone(700, 0.5, 9000), 44100, 2);
    auto whole = mp3::CDecoder::Open(sound::OUTPUT_FORMAT);
    auto trickled = mp3::CDecoder::Open(sound::OUTPUT_FORMAT);
    // The whole file fed at once and read in one large chunk is the reference that the trickled
    // decode must match sample for sample.
    std::vector<std::int16_t> reference = DecodeAll(*whole, file, file.size(), 1 << 20);
    // Odd feeds and small reads: frames span feeds, and a frame's output spans reads.
    std::vector<std::int16_t> pieces = DecodeAll(*trickled, file, 97, 1000);
    ASSERT_GT(reference.size(), 40000u);
    EXPECT_EQ(pieces, reference);

    // Reset forgets what was queued: the same stream decodes again from its start.
    std::vector<std::uint8_t> sink(4608);
    bool needMore = false;
    trickled->Feed(reinterpret_cast<const std::uint8_t*>(file.data()), file.size() / 2);
    // Half the file is fed and then dropped by Reset. The first read then gives no bytes and asks
    // for input, and a fresh decode matches the reference.
    trickled->Reset();
    EXPECT_EQ(trickled->Read(sink.data(), sink.size(), &needMore), 0u);
    EXPECT_TRUE(needMore);
    EXPECT_EQ(DecodeAll(*trickled, file, 4096, 4608), reference);
}

TEST(Mp3Codec, BytesThatAreNotAudioAreSkipped) {
    std::string audio = tone::EncodeMp3(tone::MakeTone(700, 0.3, 9000), 44100, 2);
    auto clean = mp3::CDecoder::Open(sound::OUTPUT_FORMAT);
    std::size_t cleanSamples = DecodeAll(*clean, audio, 4096, 4608).size();
    std::string garbage(5000, '\x5a');
    auto decoder = mp3::CDecoder::Open(sound::OUTPUT_FORMAT);
    // Dropping the first 12 bytes breaks the first frame. The allowed loss of 2 × 4608 samples is
    // 9216 bytes, two decoded frames.
    std::vector<std::int16_t> out = DecodeAll(*decoder, garbage + audio.substr(12) + garbage, 4096, 4608);
    EXPECT_GT(out.size(), cleanSamples - 2 * 4608) << "all but the broken first frame";
    auto nothing = mp3::CDecoder::Open(sound::OUTPUT_FORMAT);
    EXPECT_TRUE(DecodeAll(*nothing, garbage, 100, 4608).empty());

    // Block size and byte rate stay consistent with 8-bit stereo at 44100 Hz (2 and 88200), so the
    // refusal rests on the sample size alone.
    sound::CPcmFormat eightBit = sound::OUTPUT_FORMAT;
    eightBit.m_bitsPerSample = 8;
    eightBit.m_blockAlign = 2;
    eightBit.m_avgBytesPerSec = 88200;
    EXPECT_FALSE(mp3::CDecoder::Open(eightBit));
}
