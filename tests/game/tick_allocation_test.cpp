// The logic tick allocates nothing once the scene is built: every operator
// new of this test program is counted, and ticks after the first (which may
// warm up lazily made state) must not add to the count.
#include "game/CGameWorld.h"
#include "game/CModelRegistry.h"
#include "game/FrameTick.h"
#include "game/SceneScript.h"

#include "game/CCharacterBase.h"
#include "StandInContent.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <new>

namespace {
std::atomic<long> g_allocations{0};
}

void* operator new(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

TEST(TickAllocation, TicksAfterTheFirstAllocateNothing) {
    CStandInScene scene;
    CModelRegistry& registry = scene.m_registry;
    CCharacterBase* player = registry.FindObject(u"MABU1");
    player->OnKeyDown(0x26);

    RunLogicTick(registry);
    long before = g_allocations.load();
    for (int tick = 0; tick < 60; ++tick) {
        RunLogicTick(registry);
        if (tick == 20) registry.FindObject(u"STICK")->OnKeyDown(0x20);
        if (tick == 20) player->OnKeyDown(0x20);
    }
    EXPECT_EQ(g_allocations.load() - before, 0);
}

}  // namespace
