// The tags around MP3 audio: the ID3v2 tag in front is skipped exactly in
// each version's layout, the tags behind the audio are never decoded, and a
// tagged file plays the same audio as the file without tags, from its first
// audio frame.
#include "SoundTestSession.h"
#include "TagFixtures.h"
#include "TempDir.h"
#include "audio/SoundFileFormats.h"
#include "platform/fs.h"

#include <gtest/gtest.h>

#include <cstdio>

using namespace audio;
using namespace std::chrono_literals;
using tags::CTagLayout;

namespace {

platform::fs::CFile Open(const std::filesystem::path& path) { return platform::fs::OpenForRead(path.u16string()); }

// Frames whose contents are full of 0xFF bytes and of sizes far above 127:
// a title and the 30 KB picture of the fixtures.
std::vector<tags::CFrame> CoverFrames(int version) {
    return {tags::Title(version, "Tone"), tags::Picture(version, tags::Fixture("cover.png"))};
}

struct CTagCase {
    const char* m_name;
    std::string m_tag;
};

// One tag of each layout that the walk knows, each ending where its bytes end.
std::vector<CTagCase> LeadingTags() {
    return {
        {"2.2", tags::Id3v2(CoverFrames(2), {.m_version = 2, .m_padding = 64})},
        {"2.2 unsynchronised", tags::Id3v2(CoverFrames(2), {.m_version = 2, .m_unsynchronised = true})},
        {"2.3", tags::Id3v2(CoverFrames(3), {.m_version = 3, .m_padding = 200})},
        {"2.3 extended header, unsynchronised",
         tags::Id3v2(CoverFrames(3), {.m_version = 3, .m_extendedHeader = true, .m_unsynchronised = true, .m_padding = 10})},
        {"2.4", tags::Id3v2(CoverFrames(4), {.m_version = 4, .m_padding = 100})},
        {"2.4 extended header and footer", tags::Id3v2(CoverFrames(4), {.m_version = 4, .m_extendedHeader = true, .m_footer = true})},
        {"2.4 unsynchronised frames", tags::Id3v2(CoverFrames(4), {.m_version = 4, .m_unsynchronised = true, .m_padding = 30})},
    };
}

}  // namespace

TEST(Id3Tag, EachVersionIsWalkedToTheEndOfItsBytes) {
    CTempDir dir;
    std::vector<CTagCase> cases = LeadingTags();
    // Layouts passed over whole by their size: an unknown version, and
    // version 2 frames marked compressed.
    std::string unknown = tags::Id3v2(CoverFrames(4), {.m_version = 4});
    unknown[3] = 5;
    std::string compressed = tags::Id3v2(CoverFrames(2), {.m_version = 2});
    compressed[5] = 0x40;
    cases.push_back({"version 5", unknown});
    cases.push_back({"2.2 compressed", compressed});
    const std::string audio = "\xFF\xFB\x90\x64 audio";
    for (const CTagCase& c : cases) {
        platform::fs::CFile file = Open(dir.Write(c.m_name, c.m_tag + audio));
        EXPECT_EQ(SkipId3Tag(file.get()), c.m_tag.size() - 10) << c.m_name;
        EXPECT_EQ(std::ftell(file.get()), static_cast<long>(c.m_tag.size())) << c.m_name;
        EXPECT_TRUE(ReadMpegHeader(file.get()).m_synced) << c.m_name;
    }

    // A version 4 frame of 200 bytes has the size bytes 00 00 01 48, which
    // read as a plain 32-bit number would be 328.
    std::string v24 = tags::Id3v2({{"TXXX", std::string(200, 'x')}}, {.m_version = 4});
    ASSERT_EQ(v24.substr(14, 4), std::string("\0\0\x01\x48", 4));
    platform::fs::CFile file = Open(dir.Write("syncsafe", v24 + audio));
    EXPECT_EQ(SkipId3Tag(file.get()), 210u);
}

TEST(Id3Tag, BrokenTagsEndTheWalkInsideTheFile) {
    CTempDir dir;
    std::string cover = tags::Fixture("cover.png");
    std::string unsynchronised = tags::Id3v2(CoverFrames(3), {.m_version = 3, .m_unsynchronised = true});
    std::string hugeExtended = tags::Id3v2({tags::Title(4, "x")}, {.m_version = 4, .m_extendedHeader = true});
    hugeExtended[10] = 0x7F;  // an extended header larger than the tag: the tag is passed over by its size
    struct CCase {
        const char* m_name;
        std::string m_bytes;
        std::uint32_t m_walked;
    };
    const CCase cases[] = {
        {"unsynchronised, cut inside the picture", unsynchronised.substr(0, 5000), 15},
        {"extended header larger than the tag", hugeExtended, static_cast<std::uint32_t>(hugeExtended.size() - 10)},
        {"header only", unsynchronised.substr(0, 10), 0},
    };
    for (const CCase& c : cases) {
        platform::fs::CFile file = Open(dir.Write(c.m_name, c.m_bytes));
        EXPECT_EQ(SkipId3Tag(file.get()), c.m_walked) << c.m_name;
    }
}

TEST(Mp3AudioEnd, TagsBehindTheAudioAreLeftOut) {
    CTempDir dir;
    const std::string audio = tags::Fixture("tone.mp3");
    ASSERT_GT(audio.size(), 10000u);
    const std::string v1 = tags::Id3v1("Tone");
    std::string apeTooLong = tags::Ape("Cover", "abc");
    apeTooLong[apeTooLong.size() - 17] = '\x7F';  // the footer's size claims far more than the file holds
    struct CCase {
        const char* m_name;
        std::string m_trailer;
        std::size_t m_kept;  // bytes of the trailer that count as audio
    };
    const CCase cases[] = {
        {"none", "", 0},
        {"ID3v1", v1, 0},
        {"extended ID3v1", "TAG+" + std::string(223, 'e') + v1, 0},
        {"APE holding MP3 frames, then ID3v1", tags::Ape("Cover Art (Front)", audio) + v1, 0},
        {"Lyrics3v2, then ID3v1", tags::Lyrics3("la la la") + v1, 0},
        {"ID3v2.4 with a footer", tags::Id3v2({tags::Title(4, "Tone")}, {.m_version = 4, .m_footer = true}), 0},
        {"APE claiming too much", apeTooLong, apeTooLong.size()},
        {"TAG not 128 bytes from the end", "TAG" + std::string(10, 'x'), 13},
    };
    for (const CCase& c : cases) {
        platform::fs::CFile file = Open(dir.Write(c.m_name, audio + c.m_trailer));
        std::fseek(file.get(), 5, SEEK_SET);
        EXPECT_EQ(Mp3AudioEnd(file.get(), 0), audio.size() + c.m_kept) << c.m_name;
        EXPECT_EQ(std::ftell(file.get()), 5) << c.m_name << ": the position is kept";
    }
    // A trailing tag never reaches back before the audio's start.
    platform::fs::CFile tiny = Open(dir.Write("tiny", v1));
    EXPECT_EQ(Mp3AudioEnd(tiny.get(), 10), v1.size());
}

TEST(Mp3Tags, EveryTaggedFileDecodesToTheAudioOfThePlainFile) {
    CSoundTestSession session;
    CSoundManager& manager = session.Manager();
    const std::string audio = tags::Fixture("tone.mp3");
    ASSERT_TRUE(manager.Load(session.File("plain.mp3", audio), 1));
    const std::vector<std::int16_t> plain = DecodePass(*static_cast<CMp3Player*>(manager.Find(1)->m_player));
    ASSERT_GT(plain.size(), 2u * 40000) << "about a second of audio";

    struct CCase {
        std::string m_name;
        std::string m_leading, m_trailing;
    };
    std::vector<CCase> cases;
    for (const CTagCase& c : LeadingTags()) cases.push_back({c.m_name, c.m_tag, ""});
    const std::string v1 = tags::Id3v1("Tone");
    cases.push_back({"ID3v1", "", v1});
    cases.push_back({"APE holding MP3 frames", "", tags::Ape("Cover Art (Front)", audio) + v1});
    cases.push_back({"Lyrics3v2", tags::Id3v2({tags::Title(3, "Tone")}, {.m_version = 3}), tags::Lyrics3("la") + v1});
    std::int32_t id = 1;
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.m_name);
        ASSERT_TRUE(manager.Load(session.File(c.m_name + ".mp3", c.m_leading + audio + c.m_trailing), ++id));
        auto& player = *static_cast<CMp3Player*>(manager.Find(id)->m_player);
        // The walked tag (all of it but its header) + 12, as for the plain file's 0 + 12.
        std::uint32_t walked = c.m_leading.empty() ? 0 : static_cast<std::uint32_t>(c.m_leading.size() - 10);
        EXPECT_EQ(player.m_restartOffset, walked + 12);
        EXPECT_EQ(player.m_audioEnd, c.m_leading.size() + audio.size());
        std::vector<std::int16_t> pcm = DecodePass(player);
        EXPECT_EQ(pcm.size(), plain.size());
        EXPECT_TRUE(pcm == plain) << "the same frames from the same first frame";
    }

    // The file that lame tags itself: an ID3v2.3 tag with the picture in
    // front and an ID3v1 tag behind the same audio.
    ASSERT_TRUE(manager.Load(session.File("lame.mp3", tags::Fixture("tone_lame_tags.mp3")), 50));
    auto& lame = *static_cast<CMp3Player*>(manager.Find(50)->m_player);
    EXPECT_GT(lame.m_restartOffset, 30000u) << "past the picture";
    EXPECT_TRUE(DecodePass(lame) == plain);
}

TEST(Mp3Tags, Id3v24FileWithACoverPictureStartsAtItsFirstAudioFrame) {
    CSoundTestSession session;
    const std::string tag = tags::Id3v2(CoverFrames(4), {.m_version = 4, .m_padding = 512});
    ASSERT_GT(tag.size(), 30000u);
    std::u16string path = session.File("cover.mp3", tag + tags::Fixture("tone.mp3"));
    CSoundManager& manager = session.Manager();
    ASSERT_TRUE(manager.Load(path, 1));
    EXPECT_EQ(static_cast<CMp3Player*>(manager.Find(1)->m_player)->m_restartOffset, tag.size() + 2)
        << "two bytes into the first frame, lame's Info frame, as a file without a tag is read from byte 12";
    manager.SetVolume(1, 1.0);
    manager.SetLoop(1, 0);
    manager.Play(1);
    session.Run(1600ms);
    std::vector<std::int16_t> out = session.Finish();

    // The whole second of 550 Hz at 0.25 of full scale, from the start.
    constexpr std::size_t RATE = 44100;
    std::size_t onset = 0;
    while (onset + 441 < out.size() / 2 && tone::Rms(out, onset, 441) < 1000) onset += 441 / 4;
    ASSERT_LT(onset, RATE / 2) << "the sound starts at once";
    std::size_t end = onset;
    while (end + 441 < out.size() / 2 && tone::Rms(out, end, 441) > 1000) end += 441 / 4;
    EXPECT_NEAR(static_cast<double>(end - onset) / RATE, 0.97, 0.05) << "all of the audio plays";
    EXPECT_NEAR(tone::AmplitudeAt(out, onset + RATE / 10, RATE * 8 / 10, 550), 0.25 * 32767, 0.25 * 32767 * 0.05);
    EXPECT_EQ(CSoundTestSession::Notifications(1), 1);
}
