// The game logic of one tick (update, animate, pose and move colliders,
// collision pass, react) over the full scene built from the generated content
// of the run directory, with the player walking and the enemy wandering; µs
// per tick. And the scene script's reading and building of that content. No
// rendering.
#include "game/CCharacterBase.h"
#include "game/CGameWorld.h"
#include "game/CModelRegistry.h"
#include "game/FrameTick.h"
#include "game/SceneScript.h"
#include "platform/base/fs.h"

#include <benchmark/benchmark.h>

#include <filesystem>

namespace {

void BM_LogicTick(benchmark::State& state) {
    std::u16string saved = platform::fs::GetCurrentDir();
    if (!std::filesystem::exists(std::filesystem::path(QR_RUN_DIR) / "model" / "mabu.mdl")) {
        state.SkipWithError("the run directory holds no generated content; build the project first");
        return;
    }
    platform::fs::SetCurrentDir(std::filesystem::path(QR_RUN_DIR).u16string());
    CModelRegistry registry(nullptr);
    CGameWorld world;
    world.ConnectTo(registry);
    BuildScene(registry, world);
    platform::fs::SetCurrentDir(saved);
    CCharacterBase* player = registry.FindObject(u"MABU1");
    uint32_t keys[] = {0x26, 0x25, 0x28, 0x27};
    int64_t tick = 0;
    for (auto _ : state) {
        if (tick % 40 == 0) player->OnKeyDown(keys[(tick / 40) % 4]);  // walks a square
        RunLogicTick(registry);
        ++tick;
    }
    state.counters["objects"] = registry.m_characters->m_count + registry.m_scenery->m_count;
}
BENCHMARK(BM_LogicTick)->Unit(benchmark::kMicrosecond);

// Start-up's scene script over the generated content: every model, clip and
// collider read and built on the CPU (the GPU uploads are the renderer's).
void BM_BuildScene(benchmark::State& state) {
    std::u16string saved = platform::fs::GetCurrentDir();
    if (!std::filesystem::exists(std::filesystem::path(QR_RUN_DIR) / "model" / "mabu.mdl")) {
        state.SkipWithError("the run directory holds no generated content; build the project first");
        return;
    }
    platform::fs::SetCurrentDir(std::filesystem::path(QR_RUN_DIR).u16string());
    for (auto _ : state) {
        CModelRegistry registry(nullptr);
        CGameWorld world;
        world.ConnectTo(registry);
        BuildScene(registry, world);
        benchmark::DoNotOptimize(registry.m_scenery->m_count);
    }
    platform::fs::SetCurrentDir(saved);
}
BENCHMARK(BM_BuildScene)->Unit(benchmark::kMillisecond);

}  // namespace
