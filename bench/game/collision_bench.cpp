// The collision work of one tick over a scene of the game's size: three
// characters with two spheres and two capsules each, and twenty scenery
// objects (a field and nineteen wall sections) whose meshes have about three
// thousand triangles each.
//
//   BM_CollisionPass      the collision pass (every character tested)
//   BM_MoveColliders      posing and moving the colliders of every object
//
// Run: build/bench/game/bench_collision
#include "game/CollisionPass.h"

#include "CollisionBuilders.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

namespace {

using namespace collision_test;

constexpr int WALLS = 19;

void AddCharacter(CModelRegistry& registry, const char16_t* name, CVector3 position) {
    CCharacterBase* character = AddObject(registry, true, name, position);
    CColliderSet& set = Colliders(character);
    AddSphere(set, {0, 0, 0.3f}, 0.5f);
    AddSphere(set, {0, 0, 1.9f}, 0.3f);
    AddCapsule(set, {0, 0, 0.6f}, {0, 0, 1.6f}, 0.4f);
    AddCapsule(set, {0, 0.5f, 1.2f}, {0.6f, 0.5f, 1.2f}, 0.1f);
}

// A field of 40 x 40 cells (3200 triangles) and a ring of wall sections,
// each a 38 x 40 grid (3040 triangles) stood upright and turned to face the
// field's centre; the player stands by the first section.
struct CBenchScene {
    CModelRegistry m_registry{nullptr};

    CBenchScene() {
        AddCharacter(m_registry, u"MABU1", {29.7f, 0, 0});
        AddCharacter(m_registry, u"DEZUV", {5, 3, 0});
        AddCharacter(m_registry, u"STICK", {29.7f, 0.5f, 0});
        CCharacterBase* field = AddObject(m_registry, false, u"FIELD", {0, 0, 0});
        AddGrid(Colliders(field), -50, -50, 50, 50, 0, 40, 40);
        for (int i = 0; i < WALLS; ++i) {
            const float degrees = 360.0f * static_cast<float>(i) / WALLS;
            const float radians = degrees * 3.14159265f / 180.0f;
            const std::u16string name = u"SAKU" + std::u16string(1, static_cast<char16_t>(u'A' + i));
            CCharacterBase* wall = AddObject(m_registry, false, name, {30 * std::cos(radians), 30 * std::sin(radians), 0});
            CRenderModel* model = wall->m_currentRenderModel;
            model->m_angles[0] = 90;
            model->m_angles[2] = degrees - 90;
            AddGrid(Colliders(wall), -3, 0, 3, 2, 0, 38, 40);
        }
        PoseAndMoveColliders(m_registry);
    }
};

void BM_CollisionPass(benchmark::State& state) {
    CBenchScene scene;
    for (auto _ : state) RunCollisionPass(scene.m_registry);
    CCharacterBase* player = scene.m_registry.FindObject(u"MABU1");
    state.counters["player_on_floor"] = player->m_onFloor;
    state.counters["player_on_wall"] = player->m_onWall;
}
BENCHMARK(BM_CollisionPass)->Unit(benchmark::kMicrosecond);

void BM_MoveColliders(benchmark::State& state) {
    CBenchScene scene;
    for (auto _ : state) PoseAndMoveColliders(scene.m_registry);
}
BENCHMARK(BM_MoveColliders)->Unit(benchmark::kMicrosecond);

}  // namespace
