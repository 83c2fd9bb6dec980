// The sound buffers and the mixer, driven by calling Mix directly, and the
// device under SDL's disk audio driver.
#include "../audio/ToneFixtures.h"
#include "TempDir.h"
#include "platform/sound.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <thread>

namespace sound = platform::sound;

namespace {

// Builds a consistent PCM description in which a block is one sample of every channel. For
// example, Format(1, 22050, 8) has a 1-byte block and 22050 bytes per second, and Format(2, 44100,
// 16) has 4 and 176400.
sound::CPcmFormat Format(int channels, int rate, int bits) {
    sound::CPcmFormat f;
    f.m_channels = static_cast<std::uint16_t>(channels);
    f.m_samplesPerSec = static_cast<std::uint32_t>(rate);
    f.m_bitsPerSample = static_cast<std::uint16_t>(bits);
    f.m_blockAlign = static_cast<std::uint16_t>(channels * bits / 8);
    f.m_avgBytesPerSec = f.m_samplesPerSec * f.m_blockAlign;
    return f;
}

// Writes bytes into the ring at offset through Lock/Unlock.
void Write(sound::CBuffer& buffer, std::uint32_t offset, const void* bytes, std::uint32_t size) {
    // Lock may split the range at the ring's end. The start of bytes goes to the tail part and the
    // rest to the head part; if the lock fails, ASSERT_TRUE returns from this helper before
    // anything is copied.
    sound::CLockedRegion region;
    ASSERT_TRUE(buffer.Lock(offset, size, &region));
    std::memcpy(region.m_first, bytes, region.m_firstBytes);
    if (region.m_second)
        std::memcpy(region.m_second, static_cast<const std::uint8_t*>(bytes) + region.m_firstBytes, region.m_secondBytes);
    buffer.Unlock();
}

std::vector<std::int16_t> Mix(sound::CMixer& mixer, std::size_t frames) {
    // The mixer writes interleaved stereo, so frames sample frames need twice as many 16-bit
    // values.
    std::vector<std::int16_t> out(frames * 2);
    mixer.Mix(out.data(), frames);
    return out;
}

}  // namespace

TEST(SoundFormat, PcmOfOneOrTwoChannelsAndEightToThirtyTwoBitsOrFloatPlays) {
    EXPECT_TRUE(sound::IsPlayableFormat(sound::OUTPUT_FORMAT));
    EXPECT_TRUE(sound::IsPlayableFormat(Format(1, 22050, 8)));
    EXPECT_TRUE(sound::IsPlayableFormat(Format(2, 44100, 24)));
    EXPECT_TRUE(sound::IsPlayableFormat(Format(1, 96000, 32)));
    sound::CPcmFormat floats = Format(2, 48000, 32);
    floats.m_formatTag = sound::FORMAT_IEEE_FLOAT;
    EXPECT_TRUE(sound::IsPlayableFormat(floats));
    sound::CPcmFormat shortFloats = Format(2, 48000, 16);
    shortFloats.m_formatTag = sound::FORMAT_IEEE_FLOAT;
    sound::CPcmFormat badRate = Format(2, 44100, 16);
    badRate.m_avgBytesPerSec = 4000000000u;  // a byte rate that disagrees with the rest
    sound::CPcmFormat compressed = Format(2, 44100, 16);
    compressed.m_formatTag = 85;
    // Refused here: three and zero channels, 20- and 64-bit samples, rates of 4000 and 400000 Hz,
    // the byte rate that disagrees, the foreign format tag, and 16-bit floats.
    for (const sound::CPcmFormat& f : {Format(3, 44100, 16), Format(2, 44100, 20), Format(2, 44100, 64), Format(2, 4000, 16),
                                       Format(2, 400000, 16), Format(0, 44100, 16), badRate, compressed, shortFloats})
        EXPECT_FALSE(sound::IsPlayableFormat(f)) << f.m_channels << " ch " << f.m_samplesPerSec << " Hz " << f.m_bitsPerSample;
}

TEST(SoundBuffer, LockHandsOutTailAndHeadWhenTheRegionWraps) {
    auto mixer = sound::CMixer::Create();
    auto buffer = mixer->CreateBuffer(sound::OUTPUT_FORMAT, 400);
    ASSERT_TRUE(buffer);
    EXPECT_EQ(buffer->Size(), 400u);

    sound::CLockedRegion region;
    // A 400-byte ring locked at 360 for 100 bytes: 40 bytes reach the end, and the remaining 60
    // wrap to the start.
    ASSERT_TRUE(buffer->Lock(360, 100, &region));
    EXPECT_EQ(region.m_firstBytes, 40u);
    EXPECT_EQ(region.m_secondBytes, 60u);
    EXPECT_FALSE(buffer->Lock(0, 4, &region)) << "one lock at a time";
    buffer->Unlock();

    std::vector<std::uint8_t> bytes(100);
    for (int i = 0; i < 100; ++i) bytes[i] = static_cast<std::uint8_t>(i + 1);
    Write(*buffer, 360, bytes.data(), 100);
    // Bytes 1..40 landed at 360..399 and bytes 41..100 at 0..59. Byte 60 was never written and
    // reads 0, and a lock of the whole ring has no second part.
    ASSERT_TRUE(buffer->Lock(0, 400, &region));  // what the ring holds now
    EXPECT_EQ(region.m_first[360], 1);
    EXPECT_EQ(region.m_first[399], 40);
    EXPECT_EQ(region.m_first[0], 41);
    EXPECT_EQ(region.m_first[59], 100);
    EXPECT_EQ(region.m_first[60], 0);
    EXPECT_EQ(region.m_second, nullptr);
    buffer->Unlock();

    // Refused here: an offset equal to the size, an empty lock, and a lock longer than the ring.
    EXPECT_FALSE(buffer->Lock(400, 4, &region));
    EXPECT_FALSE(buffer->Lock(0, 0, &region));
    EXPECT_FALSE(buffer->Lock(0, 401, &region));
    EXPECT_FALSE(buffer->SetPosition(400));
    // The position is kept to whole 4-byte blocks of the output format, so 7 becomes 4.
    EXPECT_TRUE(buffer->SetPosition(7));
    EXPECT_EQ(buffer->GetPosition(), 4u) << "whole blocks";
    EXPECT_FALSE(mixer->CreateBuffer(Format(2, 44100, 20), 400));
    EXPECT_FALSE(mixer->CreateBuffer(sound::OUTPUT_FORMAT, 3));
}

TEST(SoundMixer, PlayedOnceStopsAtTheEndAndLoopingWraps) {
    auto mixer = sound::CMixer::Create();
    auto once = mixer->CreateBuffer(sound::OUTPUT_FORMAT, 10 * 4);
    auto looping = mixer->CreateBuffer(Format(1, 44100, 16), 10 * 2);
    std::vector<std::int16_t> ramp(20);
    // i / 2 + 1 gives both samples of stereo frame k the value 100 × (k + 1).
    for (int i = 0; i < 20; ++i) ramp[i] = static_cast<std::int16_t>(100 * (i / 2 + 1));  // stereo frames 100..1000
    Write(*once, 0, ramp.data(), 40);
    std::vector<std::int16_t> mono(10, 7);
    Write(*looping, 0, mono.data(), 20);
    once->Play(false);
    looping->Play(true);

    // For the first 10 frames the ramp is added to the loop's 7. After that only the loop plays,
    // wrapping round its 10 frames, and its mono 7 shows on the right channel as well.
    std::vector<std::int16_t> out = Mix(*mixer, 25);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(out[2 * i], 100 * (i + 1) + 7) << i;
    for (int i = 10; i < 25; ++i) EXPECT_EQ(out[2 * i + 1], 7) << "only the loop after the end, frame " << i;
    EXPECT_FALSE(once->IsPlaying());
    EXPECT_EQ(once->GetPosition(), 0u);
    EXPECT_TRUE(looping->IsPlaying());
    // 25 frames mod 10 leaves the loop 5 mono frames in, which is 10 bytes.
    EXPECT_EQ(looping->GetPosition(), 5u * 2) << "25 frames around a ring of 10";

    looping->Stop();
    out = Mix(*mixer, 4);
    EXPECT_EQ(out, std::vector<std::int16_t>(8, 0));
    EXPECT_EQ(looping->GetPosition(), 10u) << "a stopped buffer keeps its cursor";
}

TEST(SoundMixer, VolumeIsInHundredthsOfADecibelAndSumsClip) {
    auto mixer = sound::CMixer::Create();
    auto a = mixer->CreateBuffer(sound::OUTPUT_FORMAT, 4 * 100);
    auto b = mixer->CreateBuffer(sound::OUTPUT_FORMAT, 4 * 100);
    std::vector<std::int16_t> loud(200, 20000);
    Write(*a, 0, loud.data(), 400);
    Write(*b, 0, loud.data(), 400);
    a->Play(true);
    b->Play(true);
    // 20000 + 20000 = 40000 does not fit 16 bits, so the sum clips to 32767.
    EXPECT_EQ(Mix(*mixer, 1)[0], 32767) << "the sum clips";

    struct CCase { std::int32_t m_volume; int m_expected; };
    // Volume is attenuation in hundredths of a decibel, measured with b silenced. −600 is −6 dB,
    // and 20000 × 10^(−0.3) ≈ 10024. −2000 is −20 dB, a tenth. −10000 leaves 0.2, which rounds to
    // 0, and −20000 is clamped.
    for (CCase c : {CCase{0, 20000}, CCase{-600, 10024}, CCase{-2000, 2000}, CCase{-10000, 0}, CCase{-20000, 0}}) {
        a->SetVolume(c.m_volume);
        b->SetVolume(sound::VOLUME_SILENT);
        std::vector<std::int16_t> out = Mix(*mixer, 1);
        EXPECT_NEAR(out[0], c.m_expected, 2) << c.m_volume;
    }
    EXPECT_EQ(a->GetVolume(), sound::VOLUME_SILENT) << "clamped";
    // Each Mix of 10 frames moves b 40 bytes on, wrapping at 400, even at silent volume.
    std::uint32_t before = b->GetPosition();
    Mix(*mixer, 10);
    EXPECT_EQ(b->GetPosition(), (before + 40) % 400) << "a silent buffer still moves on";
}

TEST(SoundMixer, OtherRatesAndLayoutsPlayAtTheirPitch) {
    // One second of a 441 Hz tone, mono 8-bit at 22050 Hz, is one second of
    // 441 Hz in the output, on both channels.
    auto mixer = sound::CMixer::Create();
    auto buffer = mixer->CreateBuffer(Format(1, 22050, 8), 22050);
    std::vector<std::uint8_t> bytes(22050);
    // Unsigned 8-bit samples centre on 128, so an amplitude of 100 is expected as 100 × 256 =
    // 25600 after widening to 16 bits.
    for (int i = 0; i < 22050; ++i) bytes[i] = static_cast<std::uint8_t>(128 + std::lround(100 * std::sin(2 * tone::PI * 441 * i / 22050.0)));
    Write(*buffer, 0, bytes.data(), 22050);
    buffer->Play(false);
    // One second of source at half the output rate fills 44100 output frames. The extra 100 lie
    // past its end, by which time the buffer played once has stopped.
    std::vector<std::int16_t> out = Mix(*mixer, 44100 + 100);
    EXPECT_FALSE(buffer->IsPlaying());
    EXPECT_NEAR(tone::AmplitudeAt(out, 0, 44100, 441), 100 * 256, 400);
    EXPECT_NEAR(tone::AmplitudeAt(out, 0, 44100, 441, 1), 100 * 256, 400) << "mono on both channels";
    // Little energy at 882 Hz, twice the tone, and near silence once the source has ended.
    EXPECT_LT(tone::AmplitudeAt(out, 0, 44100, 882), 200);
    EXPECT_LT(tone::Rms(out, 44100, 100), 1.0);
}

TEST(SoundMixer, WideIntegerAndFloatSamplesBecomeSixteenBits) {
    struct CCase {
        const char* m_name;
        sound::CPcmFormat m_format;
        std::vector<std::uint8_t> m_bytes;  // one mono sample
        std::int16_t m_expected;
    };
    sound::CPcmFormat floats = Format(1, 44100, 32);
    floats.m_formatTag = sound::FORMAT_IEEE_FLOAT;
    auto floatBytes = [](float value) {
        std::vector<std::uint8_t> bytes(4);
        std::memcpy(bytes.data(), &value, 4);
        return bytes;
    };
    // 24-bit little-endian 0x123456 keeps its top 16 bits, 0x1234, and 0xFEDCBA gives 0xFEDC,
    // which is −292. Floats scale by 32767: 0.5 gives 16384, −1 gives −32767, values beyond full
    // scale clamp, and NaN becomes 0.
    const CCase cases[] = {
        {"24-bit", Format(1, 44100, 24), {0x56, 0x34, 0x12}, 0x1234},
        {"24-bit negative", Format(1, 44100, 24), {0xBA, 0xDC, 0xFE}, -292},
        {"32-bit", Format(1, 44100, 32), {0x78, 0x56, 0x34, 0x12}, 0x1234},
        {"32-bit lowest", Format(1, 44100, 32), {0x00, 0x00, 0x00, 0x80}, -32768},
        {"float half", floats, floatBytes(0.5f), 16384},
        {"float -1", floats, floatBytes(-1.0f), -32767},
        {"float over full scale", floats, floatBytes(2.5f), 32767},
        {"float -infinity", floats, floatBytes(-std::numeric_limits<float>::infinity()), -32767},
        {"float NaN", floats, floatBytes(std::numeric_limits<float>::quiet_NaN()), 0},
    };
    for (const CCase& c : cases) {
        auto mixer = sound::CMixer::Create();
        auto buffer = mixer->CreateBuffer(c.m_format, static_cast<std::uint32_t>(c.m_bytes.size()));
        ASSERT_TRUE(buffer) << c.m_name;
        Write(*buffer, 0, c.m_bytes.data(), static_cast<std::uint32_t>(c.m_bytes.size()));
        buffer->Play(false);
        // Two frames are mixed. The first carries the single mono sample on both channels; the
        // second must be silent because the one-sample buffer has ended.
        std::vector<std::int16_t> out = Mix(*mixer, 2);
        EXPECT_EQ(out[0], c.m_expected) << c.m_name;
        EXPECT_EQ(out[1], c.m_expected) << c.m_name << ": mono on both channels";
        EXPECT_EQ(out[2], 0) << c.m_name << ": played once";
    }
}

TEST(SoundMixer, CountsAnUnderrunWhereTheCursorReachesWhatWasNotWrittenAgain) {
    auto mixer = sound::CMixer::Create();
    auto buffer = mixer->CreateBuffer(sound::OUTPUT_FORMAT, 100 * 4);
    std::vector<std::int16_t> frames(100 * 2, 1000);
    // The process-wide count is read first, so that underruns from earlier tests are subtracted.
    const std::uint64_t processBefore = sound::UnderrunCount();
    Write(*buffer, 0, frames.data(), 400);
    buffer->Play(true);
    // 100 frames cover the ring once, all of it written.
    Mix(*mixer, 100);
    EXPECT_EQ(mixer->UnderrunCount(), 0u) << "all written";
    // The cursor re-enters frames 0..9 without a write since its last pass: one underrun. The 50
    // frames after it continue the same stretch, so the count stays 1.
    Mix(*mixer, 10);
    EXPECT_EQ(mixer->UnderrunCount(), 1u) << "round again without a write";
    Mix(*mixer, 50);
    EXPECT_EQ(mixer->UnderrunCount(), 1u) << "one stretch, one underrun";
    // The cursor is now at frame 60 (100 + 10 + 50 = 160), so frames 60..99 are refreshed. Playing
    // them adds nothing, and the wrap to frame 0 starts a second stretch.
    Write(*buffer, 60 * 4, frames.data(), 40 * 4);
    Mix(*mixer, 40);
    EXPECT_EQ(mixer->UnderrunCount(), 1u);
    Mix(*mixer, 10);
    EXPECT_EQ(mixer->UnderrunCount(), 2u) << "a second stretch";
    EXPECT_EQ(sound::UnderrunCount() - processBefore, 2u) << "the process counts every mixer's";

    // A writer that keeps ahead of the cursor, at another rate and around
    // the ring in pieces of 30 frames, causes none; neither does a buffer
    // played once to its end, nor a stopped one.
    auto fed = mixer->CreateBuffer(Format(1, 22050, 16), 100 * 2);
    auto once = mixer->CreateBuffer(sound::OUTPUT_FORMAT, 100 * 4);
    Write(*once, 0, frames.data(), 400);
    once->Play(false);
    buffer->Stop();
    std::vector<std::int16_t> piece(30, 500);
    // fed is mono at 22050 Hz, so each Mix of 60 output frames reads 30 source frames, and every
    // step first writes the next 30. Past offset 70 the write wraps: for example, written = 90
    // puts 20 bytes at the tail and 40 at the head.
    Write(*fed, 0, piece.data(), 60);
    fed->Play(true);
    for (std::uint32_t written = 30; written < 3000; written += 30) {
        Write(*fed, (written % 100) * 2, piece.data(), 60);
        Mix(*mixer, 60);  // 30 source frames
    }
    EXPECT_FALSE(once->IsPlaying());
    EXPECT_EQ(mixer->UnderrunCount(), 2u);
}

TEST(SoundMixer, BuffersPlayAndLockFromOtherThreadsWhileMixing) {
    auto mixer = sound::CMixer::Create();
    auto buffer = mixer->CreateBuffer(sound::OUTPUT_FORMAT, 4096);
    buffer->Play(true);
    std::atomic<bool> done{false};
    // The writer locks, changes the volume and moves the cursor while this thread mixes until the
    // writer is done. Then a buffer is created and another destroyed around a last Mix.
    std::thread writer([&] {
        std::vector<std::uint8_t> bytes(1024, 1);
        for (std::uint32_t i = 0; i < 2000; ++i) {
            Write(*buffer, (i * 1000) % 4096, bytes.data(), 1024);
            buffer->SetVolume(-static_cast<std::int32_t>(i % 100));
            buffer->SetPosition(i % 4096);
        }
        done = true;
    });
    std::vector<std::int16_t> out(256 * 2);
    while (!done) mixer->Mix(out.data(), 256);
    writer.join();
    auto late = mixer->CreateBuffer(sound::OUTPUT_FORMAT, 64);
    buffer.reset();  // leaves the mix
    mixer->Mix(out.data(), 256);
    EXPECT_TRUE(late);
}

TEST(SoundDevice, DiskDriverWritesTheMixAtTheDeviceFormat) {
    CTempDir dir;
    std::string output = (dir / "out.raw").string();
    // SDL's disk driver writes the device's output to the named file instead of playing it.
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", output.c_str(), 1);
    {
        // The block closes the device before the file is read, after 400 ms of a looping 0.25 s
        // tone.
        auto device = sound::CDevice::Open();
        ASSERT_TRUE(device);
        std::vector<std::int16_t> pcm = tone::MakeTone(1000, 0.25, 12000);
        auto buffer = device->CreateBuffer(sound::OUTPUT_FORMAT, static_cast<std::uint32_t>(pcm.size() * 2));
        ASSERT_TRUE(buffer);
        Write(*buffer, 0, pcm.data(), static_cast<std::uint32_t>(pcm.size() * 2));
        buffer->Play(true);
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
    }
    std::vector<std::int16_t> out = tone::ReadOutput(output);
    // More than 8000 stereo frames must have been written in that time.
    ASSERT_GT(out.size(), 2u * 8000);
    EXPECT_NEAR(tone::AmplitudeAt(out, 2000, 4410, 1000), 12000, 600);
    EXPECT_NEAR(tone::AmplitudeAt(out, 2000, 4410, 1000, 1), 12000, 600);
    unsetenv("SDL_DISKAUDIOFILE");
    // With a driver name SDL does not know, opening must fail; the variables are then removed for
    // later tests.
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    EXPECT_FALSE(sound::CDevice::Open()) << "no device: creation fails";
    unsetenv("SDL_AUDIODRIVER");
}
