// Key handlers and ticks on two threads, as the game runs them: the main
// thread delivers key messages and the frame timer's thread runs ticks, each
// holding the scene lock for its whole length. scripts/tsan runs this under
// ThreadSanitizer, which must find no race.
#include "game/CCharacterBase.h"
#include "game/CGameWorld.h"
#include "game/CModelRegistry.h"
#include "game/FrameTick.h"
#include "game/SceneScript.h"

#include "StandInContent.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <mutex>
#include <thread>

namespace {

TEST(ThreadedPlay, KeysAndTicksOnTwoThreadsUnderTheSceneLock) {
    CStandInScene scene;
    CModelRegistry& registry = scene.m_registry;

    std::mutex sceneLock;
    std::atomic<bool> running{true};
    std::atomic<int> ticks{0};
    std::thread timer([&] {
        while (running.load()) {
            {
                std::lock_guard<std::mutex> lock(sceneLock);
                RunLogicTick(registry);
            }
            ticks.fetch_add(1);
            std::this_thread::yield();
        }
    });
    const uint32_t keys[] = {0x26, 0x25, 0x20, 0x27, 0x28, 0x41};
    for (int round = 0; round < 300; ++round) {
        uint32_t key = keys[round % 6];
        std::lock_guard<std::mutex> lock(sceneLock);
        registry.ForEachObject([&](CCharacterBase* object) {
            if (round % 2 == 0)
                object->OnKeyDown(key);
            else
                object->OnKeyUp(key);
        });
    }
    while (ticks.load() < 50) std::this_thread::yield();
    running.store(false);
    timer.join();
    std::lock_guard<std::mutex> lock(sceneLock);
    EXPECT_TRUE(std::isfinite(registry.FindObject(u"MABU1")->Position()[0]));
}

}  // namespace
