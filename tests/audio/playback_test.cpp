// Whole sounds through the real path: files made here, the manager, its
// workers, the mixer and SDL's disk audio driver, whose output file is
// measured. Each test runs for about two seconds of real time.
#include "SoundTestSession.h"
#include "ToneFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace std::chrono_literals;

namespace {

constexpr std::size_t RATE = 44100;
constexpr std::size_t WINDOW = RATE / 50;  // 20 ms

std::size_t Frames(double seconds) { return static_cast<std::size_t>(seconds * RATE); }

// The first 20-ms window at or after `from` whose loudness is above (or,
// with loud false, below) the threshold; the output's length when none is.
std::size_t FindWindow(const std::vector<std::int16_t>& out, std::size_t from, bool loud, double threshold = 300) {
    std::size_t frames = out.size() / 2;
    for (std::size_t at = from; at + WINDOW <= frames; at += WINDOW / 4)
        if ((tone::Rms(out, at, WINDOW) > threshold) == loud) return at;
    return frames;
}

// Whether the whole ring holds silence; retried while the worker holds its lock.
bool RingIsSilent(platform::sound::CBuffer& buffer) {
    platform::sound::CLockedRegion region;
    for (int attempt = 0; attempt < 100 && !buffer.Lock(0, buffer.Size(), &region); ++attempt)
        std::this_thread::sleep_for(1ms);
    if (region.m_first == nullptr) return false;
    bool silent = std::all_of(region.m_first, region.m_first + region.m_firstBytes, [](std::uint8_t b) { return b == 0; });
    buffer.Unlock();
    return silent;
}

}  // namespace

TEST(SoundPlayback, LoopingSoundsMixAtTheirLevelsWithoutGapsAndReportEachPass) {
    CSoundTestSession session;
    // The files are made before the device opens, whose output starts at once.
    std::u16string musicPath = session.File("music.mp3", tone::EncodeMp3(tone::MakeTone(440, 1.0, 8000), 44100, 2));
    std::u16string humPath = session.File("hum.wav", tone::MakeWav(tone::MakeTone(660, 0.4, 8000), 44100, 2));  // passes end inside a half
    CSoundManager& manager = session.Manager();
    ASSERT_TRUE(manager.Load(musicPath, 1));
    ASSERT_TRUE(manager.Load(humPath, 2));
    manager.SetVolume(1, 1.0);
    manager.SetVolume(2, 0.5);  // -1039: 0.302 of the amplitude
    manager.Play(1);
    manager.Play(2);
    session.Run(2600ms);
    std::vector<std::int16_t> out = session.Finish();

    std::size_t onset = FindWindow(out, 0, true);
    ASSERT_LT(onset, Frames(0.5)) << "the sounds start at once";
    std::size_t first = onset + Frames(0.1), count = Frames(1.8);
    ASSERT_GT(out.size() / 2, first + count);
    // The MP3's level within its passes (where a pass joins the next, the
    // encoder's padding leaves a short dip, so the median of 100-ms stretches).
    std::vector<double> levels;
    for (std::size_t at = first; at + 5 * WINDOW <= first + count; at += 5 * WINDOW)
        levels.push_back(tone::AmplitudeAt(out, at, 5 * WINDOW, 440));
    std::nth_element(levels.begin(), levels.begin() + levels.size() / 2, levels.end());
    EXPECT_NEAR(levels[levels.size() / 2], 8000, 800);
    EXPECT_NEAR(tone::AmplitudeAt(out, first, count, 660), 8000 * 0.302, 250);
    EXPECT_NEAR(tone::AmplitudeAt(out, first, count, 660, 1), 8000 * 0.302, 250);
    // The WAV loops without a gap: 660 Hz in every 45-ms stretch, across its
    // pass ends every 0.4 s.
    for (std::size_t at = first; at + 2 * WINDOW < first + count; at += WINDOW)
        ASSERT_GT(tone::AmplitudeAt(out, at, 2 * WINDOW + WINDOW / 4, 660), 8000 * 0.302 * 0.6) << "at frame " << at;

    // One end per pass: as many as the passes played, give or take the one
    // being reported, up to a ring more (the workers fill ahead: 0.84 s of
    // MP3, 1 s of WAV). Measured against the output, which a loaded machine
    // may produce slower than real time.
    double played = static_cast<double>(out.size() / 2 - onset) / RATE;
    int music = CSoundTestSession::Notifications(1), hum = CSoundTestSession::Notifications(2);
    EXPECT_GE(music, static_cast<int>(played / 1.05) - 1) << played << " s";
    EXPECT_LE(music, static_cast<int>((played + 0.84) / 1.0)) << played << " s";
    EXPECT_GE(hum, static_cast<int>(played / 0.4) - 1) << played << " s";
    EXPECT_LE(hum, static_cast<int>((played + 1.0) / 0.4)) << played << " s";
}

TEST(SoundPlayback, StopFallsSilentAndPlayRestartsFromTheStart) {
    CSoundTestSession session;
    std::vector<std::int16_t> pcm = tone::MakePcm({{440, 0.5, 9000}, {880, 1.5, 9000}}, 44100, 2);
    std::u16string path = session.File("two tones.wav", tone::MakeWav(pcm, 44100, 2));
    CSoundManager& manager = session.Manager();
    ASSERT_TRUE(manager.Load(path, 4));
    manager.SetVolume(4, 1.0);
    manager.SetLoop(4, 0);
    manager.Play(4);
    session.Run(1000ms);
    manager.Stop(4);
    session.Run(300ms);
    EXPECT_TRUE(RingIsSilent(*manager.Find(4)->m_player->m_buffer)) << "silent within 300 ms";
    session.Run(300ms);
    manager.Play(4);
    session.Run(500ms);
    std::vector<std::int16_t> out = session.Finish();

    std::size_t onset = FindWindow(out, 0, true);
    std::size_t silent = FindWindow(out, onset, false, 50);
    std::size_t again = FindWindow(out, silent, true);
    ASSERT_LT(again, out.size() / 2);
    EXPECT_GT(tone::AmplitudeAt(out, silent - Frames(0.1), Frames(0.1), 880), 7000) << "stopped during the second tone";
    // Played for 1 s and stopped for 0.6 s of real time; the output may run
    // slower than real time on a loaded machine.
    EXPECT_NEAR(static_cast<double>(silent - onset) / RATE, 0.95, 0.35);
    EXPECT_NEAR(static_cast<double>(again - silent) / RATE, 0.55, 0.3);
    EXPECT_GT(tone::AmplitudeAt(out, again + WINDOW, Frames(0.3), 440), 7000) << "restarted from the first tone";
    EXPECT_LT(tone::AmplitudeAt(out, again + WINDOW, Frames(0.3), 880), 500);
    EXPECT_EQ(CSoundTestSession::Notifications(4), 0) << "never reached its end";
}

TEST(SoundPlayback, OneShotEffectPlaysOnceEachTime) {
    CSoundTestSession session;
    // Shorter than a wake-up period: the play cursor passes the end of the
    // data before the worker looks again, and the ring must not replay it.
    std::u16string path = session.File("SE1.mp3", tone::EncodeMp3(tone::MakeTone(550, 0.2, 8000), 44100, 2));
    CSoundManager& manager = session.Manager();
    ASSERT_TRUE(manager.Load(path, 2));
    manager.SetVolume(2, 1.0);
    manager.SetLoop(2, 0);
    manager.Play(2);
    session.Run(1000ms);
    EXPECT_EQ(CSoundTestSession::Notifications(2), 1);
    EXPECT_EQ(manager.Find(2)->m_player->m_state.load(), audio::STATE_STOPPED);
    manager.Play(2);
    session.Run(1000ms);
    EXPECT_EQ(CSoundTestSession::Notifications(2), 2);
    std::vector<std::int16_t> out = session.Finish();

    // Two bursts of about 0.2 s (a frame less: the first one is skipped), silence around them.
    std::size_t first = FindWindow(out, 0, true);
    std::size_t firstEnd = FindWindow(out, first, false, 50);
    std::size_t second = FindWindow(out, firstEnd, true);
    std::size_t secondEnd = FindWindow(out, second, false, 50);
    ASSERT_LT(secondEnd, out.size() / 2);
    EXPECT_NEAR(static_cast<double>(firstEnd - first) / RATE, 0.18, 0.05);
    EXPECT_NEAR(static_cast<double>(secondEnd - second) / RATE, 0.18, 0.05);
    EXPECT_NEAR(static_cast<double>(second - first) / RATE, 0.95, 0.35);  // 1 s of real time
    EXPECT_GT(tone::AmplitudeAt(out, first + WINDOW, Frames(0.12), 550), 7000);
    EXPECT_EQ(FindWindow(out, secondEnd, true, 50), out.size() / 2) << "nothing after the second burst";
}
