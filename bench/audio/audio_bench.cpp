// Sound costs: MP3 decoding on one thread, as the MP3 worker feeds it (reads
// of the size the frame header asks for), given as a real-time factor; and
// the mixer with three sounds playing (the music and both effects), given as
// the share of one core that one second of output takes.
#include "ToneFixtures.h"
#include "platform/mp3/mp3.h"
#include "platform/sound/sound.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <cstdint>
#include <random>
#include <vector>

namespace {

// 60 s of a music-like signal at 128 kbit/s: three voices moving between
// notes over a little noise, so that the encoder spends its bits as on music.
const std::string& SixtySecondMp3() {
    static const std::string file = [] {
        const int rate = 44100, seconds = 60;
        std::vector<std::int16_t> pcm(static_cast<std::size_t>(rate) * seconds * 2);
        std::mt19937 random(1);
        std::uniform_real_distribution<double> noise(-300, 300);
        const double notes[] = {220, 247, 262, 294, 330, 349, 392, 440};
        for (int i = 0; i < rate * seconds; ++i) {
            int beat = i / (rate / 4);
            double t = static_cast<double>(i) / rate;
            double left = 0, right = 0;
            for (int voice = 0; voice < 3; ++voice) {
                double f = notes[(beat * (voice + 1) + voice * 3) % 8] * (voice + 1);
                double v = 3000 * std::sin(2 * tone::PI * f * t);
                left += voice == 2 ? 0.5 * v : v;
                right += voice == 0 ? 0.5 * v : v;
            }
            pcm[2 * i] = static_cast<std::int16_t>(left + noise(random));
            pcm[2 * i + 1] = static_cast<std::int16_t>(right + noise(random));
        }
        return tone::EncodeMp3(pcm, rate, 2, 128);
    }();
    return file;
}

void BM_Mp3DecodeSixtySeconds(benchmark::State& state) {
    const std::string& file = SixtySecondMp3();
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(file.data());
    platform::mp3::CStreamInfo stream;  // 128 kbit/s, 44100 Hz, stereo
    const std::uint32_t chunk = 16 * platform::mp3::PcmBytesPerFrame(stream, platform::sound::OUTPUT_FORMAT);
    std::vector<std::uint8_t> out(chunk);
    std::uint64_t produced = 0;
    for (auto _ : state) {
        auto decoder = platform::mp3::CDecoder::Open(platform::sound::OUTPUT_FORMAT);
        std::size_t fed = 0;
        while (true) {
            bool needMore = false;
            produced += decoder->Read(out.data(), out.size(), &needMore);
            if (!needMore) continue;
            if (fed >= file.size()) break;
            std::size_t n = std::min<std::size_t>(
                platform::mp3::Mp3BytesForPcm(stream, platform::sound::OUTPUT_FORMAT, chunk), file.size() - fed);
            decoder->Feed(bytes + fed, n);
            fed += n;
        }
        benchmark::DoNotOptimize(out.data());
    }
    // Seconds of audio decoded per second of one core: the real-time factor.
    state.counters["realtime_x"] = benchmark::Counter(static_cast<double>(produced) / 176400.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Mp3DecodeSixtySeconds)->Unit(benchmark::kMillisecond);

void BM_MixOneSecondOfThreeSounds(benchmark::State& state) {
    auto mixer = platform::sound::CMixer::Create();
    const std::uint32_t ring = 32 * 4608;
    std::vector<std::unique_ptr<platform::sound::CBuffer>> buffers;
    std::vector<std::int16_t> content = tone::MakeTone(440, ring / 4 / 44100.0, 8000);
    content.resize(ring / 2);
    for (std::int32_t volume : {0, 0, -1039}) {
        auto buffer = mixer->CreateBuffer(platform::sound::OUTPUT_FORMAT, ring);
        platform::sound::CLockedRegion region;
        buffer->Lock(0, ring, &region);
        std::memcpy(region.m_first, content.data(), ring);
        buffer->Unlock();
        buffer->SetVolume(volume);
        buffer->Play(true);
        buffers.push_back(std::move(buffer));
    }
    std::vector<std::int16_t> out(1024 * 2);
    for (auto _ : state) {
        // One second of output in the device's 1024-frame callbacks.
        for (int block = 0; block < 44100 / 1024 + 1; ++block) mixer->Mix(out.data(), 1024);
        benchmark::DoNotOptimize(out.data());
    }
    // The share of one core that mixing takes, in percent: time per second of output.
    state.counters["core_percent"] = benchmark::Counter((44100 / 1024 + 1) * 1024 / 44100.0 / 100.0,
                                                        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MixOneSecondOfThreeSounds)->Unit(benchmark::kMicrosecond);

}  // namespace
