// The game's generated sounds (tools/assetgen) as the game plays them: each
// file is loaded by the sound manager under the game's id and decoded by its
// MP3 player in the streaming worker's chunks. Checked: the
// generator gives the same bytes every time; each sound's length, level and
// character; and that the music's end joins its start without a step and on
// the beat.
#include "SoundTestSession.h"
#include "audio/CMp3Player.h"
#include "sounds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>

namespace {

constexpr int FULL_SCALE = 32767;

// Each sound is made once per test program, and only when a test needs it.
const assetgen::CSoundFile& Generated(assetgen::GameSound sound) {
    static std::map<assetgen::GameSound, assetgen::CSoundFile> files;
    auto found = files.find(sound);
    if (found == files.end()) found = files.emplace(sound, assetgen::GenerateSound(sound)).first;
    return found->second;
}

std::string AsString(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

struct CSpan {
    std::size_t m_first = 0, m_last = 0;  // frames, inclusive
    double Seconds() const { return static_cast<double>(m_last - m_first + 1) / assetgen::SOUND_RATE; }
};
// From the first to the last frame louder than -50 dB of full scale.
CSpan AudibleSpan(const std::vector<std::int16_t>& stereo) {
    constexpr int THRESHOLD = FULL_SCALE / 316;
    CSpan span;
    bool found = false;
    for (std::size_t i = 0; i < stereo.size(); ++i) {
        if (std::abs(stereo[i]) <= THRESHOLD) continue;
        if (!found) span.m_first = i / 2;
        span.m_last = i / 2;
        found = true;
    }
    return span;
}

int Peak(const std::vector<std::int16_t>& stereo, std::size_t firstFrame, std::size_t frames) {
    int peak = 0;
    for (std::size_t i = firstFrame * 2; i < (firstFrame + frames) * 2 && i < stereo.size(); ++i)
        peak = std::max(peak, std::abs(static_cast<int>(stereo[i])));
    return peak;
}

// The largest step between neighbouring samples of either channel.
int LargestStep(const std::vector<std::int16_t>& stereo, std::size_t firstFrame, std::size_t frames) {
    int step = 0;
    for (std::size_t i = firstFrame * 2 + 2; i < (firstFrame + frames) * 2 && i < stereo.size(); ++i)
        step = std::max(step, std::abs(stereo[i] - stereo[i - 2]));
    return step;
}

// Root-mean-square of one channel (0 left, 1 right, 2 both) over frames.
double ChannelRms(const std::vector<std::int16_t>& stereo, std::size_t firstFrame, std::size_t frames, int channel) {
    double sum = 0;
    std::size_t count = 0;
    for (std::size_t f = firstFrame; f < firstFrame + frames && 2 * f + 1 < stereo.size(); ++f) {
        for (int c = 0; c < 2; ++c) {
            if (channel != 2 && c != channel) continue;
            double value = stereo[2 * f + static_cast<std::size_t>(c)];
            sum += value * value;
            ++count;
        }
    }
    return count ? std::sqrt(sum / static_cast<double>(count)) : 0.0;
}

// The left channel through two one-pole low-passes in a row.
std::vector<double> LowPassedLeft(const std::vector<std::int16_t>& stereo, double cutoff) {
    const double a = 1 - std::exp(-2 * tone::PI * cutoff / assetgen::SOUND_RATE);
    std::vector<double> low(stereo.size() / 2);
    double low1 = 0, low2 = 0;
    for (std::size_t f = 0; f < low.size(); ++f) {
        low1 += a * (stereo[2 * f] - low1);
        low2 += a * (low1 - low2);
        low[f] = low2;
    }
    return low;
}

// Share of the energy of the left channel below a frequency.
double LowShare(const std::vector<std::int16_t>& stereo, std::size_t firstFrame, std::size_t frames, double cutoff) {
    std::vector<double> low = LowPassedLeft(stereo, cutoff);
    double lowEnergy = 0, energy = 0;
    for (std::size_t f = firstFrame; f < firstFrame + frames && f < low.size(); ++f) {
        lowEnergy += low[f] * low[f];
        energy += double(stereo[2 * f]) * stereo[2 * f];
    }
    return energy > 0 ? lowEnergy / energy : 0.0;
}

// Loudness of the left channel above a frequency, in windows of frames.
std::vector<double> HighEnvelope(const std::vector<std::int16_t>& stereo, double cutoff, std::size_t first,
                                 std::size_t last, std::size_t window) {
    std::vector<double> low = LowPassedLeft(stereo, cutoff);
    std::vector<double> envelope;
    for (std::size_t at = first; at + window <= last && at + window <= low.size(); at += window) {
        double sum = 0;
        for (std::size_t f = at; f < at + window; ++f) sum += (stereo[2 * f] - low[f]) * (stereo[2 * f] - low[f]);
        envelope.push_back(std::sqrt(sum / static_cast<double>(window)));
    }
    return envelope;
}

// Envelope values that stand out: the largest of their five neighbours and
// 15 % above the lowest of the three before and of the three after.
int CountSwells(const std::vector<double>& envelope) {
    int swells = 0;
    auto from = [&](std::size_t i) { return envelope.begin() + static_cast<std::ptrdiff_t>(i); };
    for (std::size_t i = 3; i + 3 < envelope.size(); ++i) {
        const double top = *std::max_element(from(i - 2), from(i + 3));
        const double before = *std::min_element(from(i - 3), from(i));
        const double after = *std::min_element(from(i + 1), from(i + 4));
        swells += envelope[i] == top && envelope[i] > 1.15 * before && envelope[i] > 1.15 * after;
    }
    return swells;
}

class GeneratedSounds : public ::testing::Test {
protected:
    // A file loaded as the game loads it: music as id 1, swing 2, knock-down 3.
    CMp3Player& Load(assetgen::GameSound sound) {
        const std::int32_t id = static_cast<std::int32_t>(sound) + 1;
        const assetgen::CSoundFile& file = Generated(sound);
        std::string name = file.m_path.substr(file.m_path.find('/') + 1);
        EXPECT_TRUE(m_session.Manager().Load(m_session.File(name, AsString(file.m_bytes)), id)) << name;
        CSoundEntry* entry = m_session.Manager().Find(id);
        EXPECT_NE(entry, nullptr);
        return *static_cast<CMp3Player*>(entry->m_player);
    }

    CSoundTestSession m_session;
};

TEST(SoundGenerator, GivesTheSameBytesEveryTime) {
    const std::vector<assetgen::CSoundFile> first = assetgen::GenerateSounds();
    const std::vector<assetgen::CSoundFile> second = assetgen::GenerateSounds();
    ASSERT_EQ(first.size(), 3u);
    ASSERT_EQ(second.size(), 3u);
    const char* paths[] = {"sound/ukiukilalala.mp3", "sound/SE1.mp3", "sound/SE2.mp3"};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(first[i].m_path, paths[i]);
        EXPECT_FALSE(first[i].m_bytes.empty()) << paths[i];
        EXPECT_TRUE(first[i].m_bytes == second[i].m_bytes) << paths[i];
    }
}

TEST_F(GeneratedSounds, LoadAsPlainMpeg1StereoWithTheirLengthAndLevel) {
    struct CCase {
        assetgen::GameSound m_sound;
        double m_minSeconds, m_maxSeconds;  // of the audible part
        double m_minRms;                    // over the audible part, of full scale
    };
    const CCase cases[] = {
        {assetgen::GameSound::Music, 30.0, 60.0, 0.06},
        {assetgen::GameSound::Swing, 0.3, 0.5, 0.06},
        {assetgen::GameSound::KnockDown, 0.5, 1.0, 0.06},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(Generated(c.m_sound).m_path);
        CMp3Player& player = Load(c.m_sound);
        // The first frame header (the Info frame) describes the audio that follows.
        EXPECT_EQ(player.m_stream.m_version, 1);
        EXPECT_EQ(player.m_stream.m_sampleRate, 44100);
        EXPECT_EQ(player.m_stream.m_channels, 2);
        EXPECT_EQ(player.m_stream.m_bitRate, 128);
        EXPECT_EQ(player.m_restartOffset, 12u) << "no ID3 tag";

        std::vector<std::int16_t> pcm = DecodePass(player);
        CSpan span = AudibleSpan(pcm);
        EXPECT_GE(span.Seconds(), c.m_minSeconds);
        EXPECT_LE(span.Seconds(), c.m_maxSeconds);
        int peak = Peak(pcm, 0, pcm.size() / 2);
        EXPECT_LT(peak, FULL_SCALE * 95 / 100) << "clipping";
        EXPECT_GT(peak, FULL_SCALE / 2) << "too quiet";
        EXPECT_GT(ChannelRms(pcm, span.m_first, span.m_last - span.m_first + 1, 2), c.m_minRms * FULL_SCALE);
    }
}

TEST_F(GeneratedSounds, MusicLoopJoinsWithoutAStepAndOnTheBeat) {
    CMp3Player& player = Load(assetgen::GameSound::Music);
    // A loop restarts the file with a fresh decoder, so every pass is this one.
    const std::vector<std::int16_t> pass = DecodePass(player);

    // A pass is exactly the 24 bars, so the beat goes on across the join.
    const std::size_t frames = pass.size() / 2;
    EXPECT_EQ(frames, static_cast<std::size_t>(assetgen::TUNE_PASS_SAMPLES));

    // Around the join (the end of one pass, then the start of the next):
    // near-silence where the two meet, and no step in the fades on either side.
    std::vector<std::int16_t> join(pass.end() - 2 * 2000, pass.end());
    join.insert(join.end(), pass.begin(), pass.begin() + 2 * 1600);
    EXPECT_LT(Peak(join, 2000 - 600, 600 + 1000), FULL_SCALE / 200) << "sound at the join itself";
    EXPECT_LT(std::abs(pass[pass.size() - 2] - pass[0]), FULL_SCALE / 200);
    EXPECT_LT(LargestStep(join, 0, 3600), FULL_SCALE / 20);
    // The first downbeat follows the join closely: the music is not padded with a gap.
    const std::size_t downbeatWindow = assetgen::SOUND_RATE / 20;
    EXPECT_GT(Peak(pass, 1600, downbeatWindow), FULL_SCALE / 4);
}

TEST_F(GeneratedSounds, SwingSweepsAcrossAndKnockDownThudsThenWobbles) {
    std::vector<std::int16_t> swing = DecodePass(Load(assetgen::GameSound::Swing));
    CSpan swingSpan = AudibleSpan(swing);
    const std::size_t third = (swingSpan.m_last - swingSpan.m_first) / 3;
    // The whoosh moves from left to right with the stick, and is air, not a rumble.
    EXPECT_GT(ChannelRms(swing, swingSpan.m_first, third, 0), 1.4 * ChannelRms(swing, swingSpan.m_first, third, 1));
    EXPECT_GT(ChannelRms(swing, swingSpan.m_last - third, third, 1), 1.4 * ChannelRms(swing, swingSpan.m_last - third, third, 0));
    EXPECT_LT(LowShare(swing, swingSpan.m_first, swingSpan.m_last - swingSpan.m_first, 200), 0.3);

    std::vector<std::int16_t> thud = DecodePass(Load(assetgen::GameSound::KnockDown));
    CSpan thudSpan = AudibleSpan(thud);
    const std::size_t hit = static_cast<std::size_t>(0.06 * assetgen::SOUND_RATE);
    EXPECT_GT(LowShare(thud, thudSpan.m_first, hit, 200), 0.5) << "the thump is low";
    // The boing wobbles: its tone opens and closes again and again, so the
    // loudness of its upper partials, in 20 ms steps, swells and sags (a
    // plain decay has no swell at all).
    std::vector<double> envelope =
        HighEnvelope(thud, 1000, thudSpan.m_first + 8 * hit / 3, thudSpan.m_last, assetgen::SOUND_RATE / 50);
    EXPECT_GE(CountSwells(envelope), 4);
}

}  // namespace
