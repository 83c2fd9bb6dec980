// CSoundManager: loading by extension, look-up by id, volumes, the
// no-device path, and hostile files, which load or not but never crash.
#include "SoundTestSession.h"
#include "ToneFixtures.h"
#include "audio/CMp3Player.h"
#include "audio/CWavPlayer.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

const std::string& ShortMp3() {
    static const std::string file = tone::EncodeMp3(tone::MakeTone(440, 0.2, 8000), 44100, 2);
    return file;
}

}  // namespace

TEST(SoundManager, ExtensionChoosesThePlayerExactly) {
    CSoundTestSession session;
    CSoundManager& manager = session.Manager();
    std::u16string mp3 = session.File("sound/SE1.mp3", ShortMp3());
    session.File("sound/SE1.Mp3", ShortMp3());
    session.File("sound/SE1.MP3", ShortMp3());
    session.File("sound/tone.WAV", tone::MakeWav(tone::MakeTone(440, 0.2, 8000), 44100, 2));
    session.File("sound/tone.ogg", ShortMp3());

    EXPECT_TRUE(manager.Load(mp3, 1));
    std::u16string folder = mp3.substr(0, mp3.size() - 7);
    EXPECT_FALSE(manager.Load(folder + u"SE1.Mp3", 2));
    EXPECT_TRUE(manager.Load(folder + u"SE1.MP3", 3));
    EXPECT_TRUE(manager.Load(folder + u"tone.WAV", 4));
    EXPECT_FALSE(manager.Load(folder + u"tone.ogg", 5));
    EXPECT_FALSE(manager.Load(folder + u"missing.mp3", 6));
    EXPECT_EQ(manager.m_sounds.m_count, 3);

    CSoundEntry* entry = manager.Find(1);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->m_kind, audio::SOUND_KIND_MP3);
    EXPECT_EQ(entry->m_fileName.View(), u"SE1.mp3");
    EXPECT_EQ(entry->Path(), mp3);
    EXPECT_EQ(manager.Find(4)->m_kind, audio::SOUND_KIND_WAV);
    EXPECT_EQ(audio::SoundKindOf(u"a\\b\\c.wav"), audio::SOUND_KIND_WAV);
    EXPECT_EQ(audio::SoundKindOf(u"mp"), 0);

    // A path without a folder is opened as passed: relative to the current directory.
    CTempDir here;
    ASSERT_TRUE(here.MakeCurrent());
    here.Write("bare.mp3", ShortMp3());
    EXPECT_TRUE(manager.Load(u"bare.mp3", 7));
    EXPECT_EQ(manager.Find(7)->m_fileName.View(), u"bare.mp3");
}

TEST(SoundManager, LookUpIsByIdFirstLoadedWins) {
    CSoundTestSession session;
    CSoundManager& manager = session.Manager();
    std::u16string path = session.File("a.mp3", ShortMp3());
    ASSERT_TRUE(manager.Load(path, 5));
    ASSERT_TRUE(manager.Load(path, 5));
    ASSERT_TRUE(manager.Load(path, 6));
    EXPECT_EQ(manager.Find(5), manager.m_sounds.ItemAt<CSoundEntry>(1));
    EXPECT_EQ(manager.Find(6), manager.m_sounds.ItemAt<CSoundEntry>(3));

    manager.SetVolume(5, 0.5);
    EXPECT_EQ(manager.Find(5)->m_player->m_buffer->GetVolume(), -1039);
    EXPECT_EQ(manager.m_sounds.ItemAt<CSoundEntry>(2)->m_player->m_volume.load(), 0.5) << "the default";
    manager.SetVolume(5, 2.0);
    EXPECT_EQ(manager.Find(5)->m_player->m_volume.load(), 1.0);
    EXPECT_EQ(manager.Find(5)->m_player->m_buffer->GetVolume(), 0);
    manager.SetVolume(5, 0.0);
    EXPECT_EQ(manager.Find(5)->m_player->m_buffer->GetVolume(), -10000);

    EXPECT_EQ(manager.SetLoop(6, 0), 0);
    EXPECT_EQ(manager.Find(6)->m_player->m_loop.load(), 0);
    EXPECT_EQ(manager.SetLoop(6, 1), 1);
    EXPECT_FALSE(manager.Play(9));
    EXPECT_FALSE(manager.Stop(9));
    EXPECT_EQ(manager.SetLoop(9, 1), 0);
    manager.SetVolume(9, 1.0);

    // Stop of a sound that has not started yet leaves it starting.
    EXPECT_TRUE(manager.Stop(6));
    EXPECT_EQ(manager.Find(6)->m_player->m_state.load(), audio::STATE_STARTING);
    EXPECT_FALSE(manager.Find(6)->m_player->m_worker.joinable());
    EXPECT_TRUE(manager.Play(6));
    EXPECT_TRUE(manager.Play(6));
    EXPECT_TRUE(manager.Find(6)->m_player->m_worker.joinable());
}

TEST(SoundManager, WithoutADeviceNothingLoads) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    CTempDir dir;
    CSoundManager manager;
    EXPECT_FALSE(manager.Init(platform::window::NO_WINDOW));
    EXPECT_FALSE(manager.Load(dir.Write("a.mp3", ShortMp3()).u16string(), 1));
    EXPECT_FALSE(manager.Play(1));
    unsetenv("SDL_AUDIODRIVER");
}

TEST(SoundManager, RestartOffsetIsTheWalkedTagPlusTwelve) {
    CSoundTestSession session;
    CSoundManager& manager = session.Manager();
    std::string tag = std::string("ID3\x03\0\0\x00\x00\x02\x01", 10) + std::string(257, '\0');
    ASSERT_TRUE(manager.Load(session.File("plain.mp3", ShortMp3()), 1));
    ASSERT_TRUE(manager.Load(session.File("tagged.mp3", tag + ShortMp3()), 2));
    auto* plain = static_cast<CMp3Player*>(manager.Find(1)->m_player);
    auto* tagged = static_cast<CMp3Player*>(manager.Find(2)->m_player);
    EXPECT_EQ(plain->m_restartOffset, 12u);
    EXPECT_EQ(tagged->m_restartOffset, 257u + 12);
    EXPECT_EQ(plain->m_unitBytes, 4608u);
    EXPECT_EQ(plain->m_buffer->Size(), 32u * 4608);
    EXPECT_EQ(plain->m_mp3Format.m_blockSize, 417);
    EXPECT_EQ(plain->m_pcmFormat.m_samplesPerSec, 44100u);

    std::string wav = tone::RiffWave(tone::Chunk("fmt ", tone::FormatChunkContent(1, 22050, 16)) +
                                     tone::Chunk("LIST", "INFOsome") + tone::Chunk("data", std::string(1000, '\1')));
    ASSERT_TRUE(manager.Load(session.File("list.wav", wav), 3));
    auto* list = static_cast<CWavPlayer*>(manager.Find(3)->m_player);
    EXPECT_EQ(list->m_restartOffset, 12u + 24 + 16 + 8);
    EXPECT_EQ(list->m_dataSize, 1000u);
    EXPECT_EQ(list->m_buffer->Size(), 44100u) << "one second";
    EXPECT_EQ(list->m_format.size(), 18u);
}

TEST(SoundManager, HostileFilesLoadOrNotButNeverBreakThePlayers) {
    CSoundTestSession session;
    CSoundManager& manager = session.Manager();
    std::string mp3 = tone::EncodeMp3(tone::MakeTone(440, 1.0, 8000), 44100, 2);
    std::string wav = tone::MakeWav(tone::MakeTone(440, 0.5, 8000), 44100, 2);
    std::string fmt = tone::FormatChunkContent(2, 44100, 16);
    std::string garbage;
    for (int i = 0; i < 20000; ++i) garbage.push_back(static_cast<char>((i * 7919) >> 3));
    struct CCase {
        const char* m_name;
        std::string m_bytes;
        bool m_loads;
    };
    const CCase cases[] = {
        {"truncated.mp3", mp3.substr(0, mp3.size() / 3 + 5), true},
        {"garbage.mp3", garbage, true},
        {"empty.mp3", "", true},
        {"tag past the end.mp3", std::string("ID3\x03\0\0\x7F\x7F\x7F\x7F", 10) + std::string("TIT2\x7F\xFF\xFF\xFF\0\0", 10) + mp3, true},
        {"mpeg25.mp3", std::string("\xFF\xE3\x90\x64", 4) + mp3, true},  // no sync by the rule: defaults
        {"version1.mp3", std::string("\xFF\xFF\x90\x64", 4) + mp3, true},
        {"fmt of 4 GB.wav", tone::RiffWave(std::string("fmt \xFF\xFF\xFF\xFF", 8) + fmt + tone::Chunk("data", "abcd")), false},
        {"no data.wav", tone::RiffWave(tone::Chunk("fmt ", fmt)), false},
        {"truncated.wav", wav.substr(0, wav.size() / 2 + 1), true},
        {"data past the end.wav", wav.substr(0, 40) + std::string("\xFF\xFF\xFF\x7F", 4) + wav.substr(44, 1000), true},
        {"24 bit.wav", tone::RiffWave(tone::Chunk("fmt ", tone::FormatChunkContent(2, 44100, 24)) + tone::Chunk("data", "abcdef")), true},
        {"20 bit.wav", tone::RiffWave(tone::Chunk("fmt ", tone::FormatChunkContent(2, 44100, 20)) + tone::Chunk("data", "abcdefghij")), false},
        {"zero rate.wav", tone::RiffWave(tone::Chunk("fmt ", tone::FormatChunkContent(2, 0, 16)) + tone::Chunk("data", "abcd")), false},
        {"empty data.wav", tone::RiffWave(tone::Chunk("fmt ", fmt) + tone::Chunk("data", "")), true},
        {"garbage.wav", garbage, false},
    };
    std::int32_t id = 0;
    for (const CCase& c : cases) {
        ++id;
        EXPECT_EQ(manager.Load(session.File(c.m_name, c.m_bytes), id), c.m_loads) << c.m_name;
        manager.SetLoop(id, id % 2);
        manager.Play(id);
    }
    session.Run(700ms);
    for (std::int32_t i = 1; i <= id; ++i) manager.Stop(i);
    session.Run(100ms);
    for (std::int32_t i = 1; i <= id; ++i) manager.Play(i);
    session.Run(400ms);
    // Sounds without any audio end their pass once and do not loop forever.
    EXPECT_LE(CSoundTestSession::Notifications(3), 2) << "empty.mp3";
    EXPECT_LE(CSoundTestSession::Notifications(13), 2) << "empty data.wav";
}
