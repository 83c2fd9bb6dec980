// The whole program's sound: CMainWindow started in-process (dummy video,
// SDL's disk audio driver into a file) in a start directory whose sound/
// folder holds the music, a broken attack effect and no knock-down effect.
#include "../audio/ToneFixtures.h"
#include "TempDir.h"
#include "StartedApp.h"
#include "app/CMainWindow.h"
#include "platform/window/window.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

TEST(MainWindowSound, MusicLoopsFromTheStartAndMissingOrBrokenEffectsLeaveTheRestRunning) {
    CTempDir dir;
    ASSERT_TRUE(dir.MakeCurrent());
    dir.Write("sound/ukiukilalala.mp3", tone::EncodeMp3(tone::MakeTone(392, 0.6, 9000), 44100, 2));
    dir.Write("sound/SE1.mp3", std::string(3000, '\x33'));  // no MPEG audio in it at all
    std::string output = (dir / "output.raw").string();
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", output.c_str(), 1);
    {
        CStartedApp app;
        ASSERT_NO_FATAL_FAILURE(app.Start());
        ASSERT_TRUE(app->Sound());
        CSoundManager& sound = *app->Sound();
        ASSERT_NE(sound.Find(SOUND_MUSIC), nullptr);
        EXPECT_EQ(sound.Find(SOUND_MUSIC)->m_player->m_loop.load(), 1);
        EXPECT_EQ(sound.Find(SOUND_MUSIC)->m_player->m_volume.load(), 1.0);
        ASSERT_NE(sound.Find(SOUND_ATTACK), nullptr) << "a broken MP3 loads and plays silence";
        EXPECT_EQ(sound.Find(SOUND_ATTACK)->m_player->m_loop.load(), 0);
        EXPECT_EQ(sound.Find(SOUND_KNOCKDOWN), nullptr) << "a missing file does not load";
        EXPECT_FALSE(sound.Play(SOUND_KNOCKDOWN));
        EXPECT_TRUE(sound.Play(SOUND_ATTACK));

        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
        while (std::chrono::steady_clock::now() < end) {
            EXPECT_EQ(platform::window::PumpMessages(), std::nullopt);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_TRUE(platform::window::IsWindow(app->Handle()));
        app.Close();  // closes the sounds, their workers and the device
    }
    unsetenv("SDL_DISKAUDIOFILE");
    unsetenv("SDL_AUDIODRIVER");

    std::vector<std::int16_t> out = tone::ReadOutput(output);
    ASSERT_GT(out.size(), 2u * 44100);
    // The music starts at once and plays on, over two of its 0.6-s passes: all
    // but the short joins of the passes (the encoder's padding) hold it.
    std::size_t onset = 0;
    while (onset + 441 < out.size() / 2 && tone::Rms(out, onset, 441) < 1000) onset += 441;
    EXPECT_LT(onset, 44100u / 2);
    int stretches = 0, withMusic = 0;
    for (std::size_t at = onset; at + 2205 <= onset + 44100 * 14 / 10 && at + 2205 <= out.size() / 2; at += 2205) {
        ++stretches;
        withMusic += tone::AmplitudeAt(out, at, 2205, 392) > 6000;
    }
    EXPECT_EQ(stretches, 28);
    EXPECT_GE(withMusic, 24);
}
