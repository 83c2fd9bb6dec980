// The game's music through the whole path (manager, streaming worker, mixer,
// SDL's disk audio driver) while other threads keep every core busy, as the
// CPU renderer does: no underrun is counted, and the output is the music,
// pass after pass, sample for sample. Runs for 20 s of real time.
#include "SoundTestSession.h"
#include "sounds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>

using namespace std::chrono_literals;

namespace {

// Threads that spin on arithmetic, one per core (at least two), until they are told to stop.
class CCpuBurners {
public:
    CCpuBurners() {
        unsigned cores = std::max(2u, std::thread::hardware_concurrency());
        for (unsigned i = 0; i < cores; ++i) m_threads.emplace_back([this] { Spin(); });
    }
    ~CCpuBurners() {
        m_stop = true;
        for (std::thread& thread : m_threads) thread.join();
    }
    std::size_t Count() const { return m_threads.size(); }

private:
    void Spin() {
        double value = 1.0;
        while (!m_stop.load(std::memory_order_relaxed))
            for (int i = 0; i < 10000; ++i) value = value * 1.0000001 + 1e-9;
        m_sink += value > 0 ? 1 : 0;
    }

    std::atomic<bool> m_stop{false};
    std::atomic<int> m_sink{0};
    std::vector<std::thread> m_threads;
};

std::size_t FirstNonZero(const std::vector<std::int16_t>& samples) {
    auto found = std::find_if(samples.begin(), samples.end(), [](std::int16_t s) { return s != 0; });
    return static_cast<std::size_t>(found - samples.begin());
}

}  // namespace

TEST(SoundUnderLoad, MusicPlaysWithoutAnUnderrunWhileEveryCoreIsBusy) {
    CSoundTestSession session;
    const assetgen::CSoundFile music = assetgen::GenerateSound(assetgen::GameSound::Music);
    std::u16string path = session.File("ukiukilalala.mp3", std::string(music.m_bytes.begin(), music.m_bytes.end()));
    CSoundManager& manager = session.Manager();
    // The same file twice: id 1 plays, id 2 is decoded here for the reference.
    ASSERT_TRUE(manager.Load(path, 1));
    ASSERT_TRUE(manager.Load(path, 2));
    const std::vector<std::int16_t> pass = DecodePass(*static_cast<CMp3Player*>(manager.Find(2)->m_player));
    ASSERT_GT(pass.size(), 2u * 44100 * 20) << "a pass is longer than the run";
    auto& player = *static_cast<CMp3Player*>(manager.Find(1)->m_player);
    manager.SetVolume(1, 1.0);  // the samples as they are

    std::size_t burners = 0;
    {
        CCpuBurners busy;
        burners = busy.Count();
        manager.Play(1);
        session.Run(20s);
    }
    const std::uint64_t underruns = manager.m_device->UnderrunCount();
    const double lowestQueuedMs = player.m_lowestQueued * 1000.0 / platform::sound::OUTPUT_FORMAT.m_avgBytesPerSec;
    std::vector<std::int16_t> out = session.Finish();
    const double outputSeconds = static_cast<double>(out.size() / 2) / 44100;
    std::printf("under load (%zu spinning threads, 20 s): %llu underruns, %.2f s of output, least queued at a refill %.0f ms\n",
                burners, static_cast<unsigned long long>(underruns), outputSeconds, lowestQueuedMs);
    RecordProperty("underruns", static_cast<int>(underruns));
    RecordProperty("least_queued_ms", static_cast<int>(lowestQueuedMs));

    EXPECT_EQ(underruns, 0u);
    EXPECT_GT(lowestQueuedMs, 0.0) << "the cursor never caught up with the worker";
    // The output from the music's first sound on is the pass, sample for
    // sample: a refill that came late would have left old audio in the ring.
    ASSERT_GT(outputSeconds, 10.0);
    const std::size_t outStart = FirstNonZero(out), passStart = FirstNonZero(pass);
    ASSERT_LT(outStart, out.size());
    std::size_t compared = 0, mismatches = 0, firstMismatch = 0;
    for (std::size_t i = outStart; i < out.size(); ++i, ++compared) {
        std::size_t inPass = (passStart + i - outStart) % pass.size();
        if (out[i] != pass[inPass] && mismatches++ == 0) firstMismatch = i;
    }
    EXPECT_GT(compared, 2u * 44100 * 10);
    EXPECT_EQ(mismatches, 0u) << "first at " << static_cast<double>(firstMismatch / 2) / 44100 << " s";
}
