// Random play over the generated content, headless: arrow keys held for
// random spells of 3 to 60 ticks, a key pressed over another now and then,
// and swings, while the enemy wanders. Every tick, player and enemy must stay
// inside the world (over the field's ground inside the rim: the fenced field
// or the pocket beyond the opening), never sink below the field, never pass
// through a wall (fence, hut, the field's bank), never hold a non-finite
// value, and land within a few ticks of leaving the ground. A failing run
// prints its seed and tick.
//
// QR_RANDOM_PLAY_SEEDS=N (and QR_RANDOM_PLAY_TICKS) runs N further seeds in
// RandomPlay.ManySeeds; scripts/soak sets it, the test suite does not.
#include "game/CCharacterBase.h"
#include "game/CDezuv.h"
#include "game/CGameWorld.h"
#include "game/CMabu.h"
#include "game/CModelRegistry.h"
#include "game/CharacterControls.h"
#include "game/FrameTick.h"
#include "game/SceneScript.h"

#include "assets/CColliderSet.h"
#include "platform/base/fs.h"
#include "render/CRenderModel.h"
#include "character_models.h"
#include "world_models.h"

#include "SegmentTriangle.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace controls;
using CVec = std::array<float, 3>;

constexpr int TICKS_PER_RUN = 20000;  // ten minutes of play
// How long a character may be off the ground (active and without a floor
// contact) before the fall counts as endless.
constexpr int MAX_AIR_TICKS = 8;
// How far a character's sole may lie below the ground for longer than the
// one tick of a landing.
constexpr float SOLE_TOLERANCE = 0.05f;

using test_geometry::SegmentHitsTriangle;

// The world's outline: the foot of the field's rim, a closed polygon around
// the fenced field and the pocket beyond the opening (the generator's own
// numbers, not the colliders under test).
class CWorldOutline {
public:
    CWorldOutline() {
        for (int k = 0; k < assetgen::FIELD_SEGMENTS; ++k) {
            assetgen::CVec3 p = assetgen::FieldRingPoint(k, assetgen::RimFootRadius(k), 0.0f);
            m_corners.push_back({p.x, p.y});
        }
    }
    bool Contains(float x, float y) const {
        bool inside = false;
        for (size_t i = 0, j = m_corners.size() - 1; i < m_corners.size(); j = i++) {
            const auto& a = m_corners[i];
            const auto& b = m_corners[j];
            if ((a[1] > y) != (b[1] > y) && x < (b[0] - a[0]) * (y - a[1]) / (b[1] - a[1]) + a[0]) inside = !inside;
        }
        return inside;
    }

private:
    std::vector<std::array<float, 2>> m_corners;
};

struct CTriangle3 {
    CVec a, b, c;
    const CCharacterBase* m_owner;
};

// One world built by the scene script from the run directory's content.
struct CPlayWorld {
    CModelRegistry m_registry{nullptr};
    CGameWorld m_world;
    CMabu* m_player = nullptr;
    CDezuv* m_enemy = nullptr;

    explicit CPlayWorld(uint32_t seed) : m_world(seed) {
        std::u16string saved = platform::fs::GetCurrentDir();
        EXPECT_TRUE(platform::fs::SetCurrentDir(std::filesystem::path(QR_RUN_DIR).u16string()));
        m_world.ConnectTo(m_registry);
        BuildScene(m_registry, m_world);
        platform::fs::SetCurrentDir(saved);
        m_player = dynamic_cast<CMabu*>(m_registry.FindObject(u"MABU1"));
        m_enemy = dynamic_cast<CDezuv*>(m_registry.FindObject(u"DEZUV"));
    }

    void Key(uint32_t key, bool down) {
        m_registry.ForEachObject([&](CCharacterBase* object) {
            if (down)
                object->OnKeyDown(key);
            else
                object->OnKeyUp(key);
        });
    }

    // The wall triangles as they stand now: the fence sections, the hut, and
    // the field's bank (its triangles that are too steep to stand on).
    std::vector<CTriangle3> WallTriangles() const {
        std::vector<CTriangle3> walls;
        m_registry.ForEachObject([&](CCharacterBase* object) {
            std::u16string_view name = object->m_name.View();
            bool scenery = name.starts_with(u"SAKU") || name == u"KOYA" || name == u"FIELD";
            if (!scenery || object->m_currentColliders == nullptr) return;
            const CArray* colliders = object->m_currentColliders->m_colliders;
            for (int64_t i = 0; i < colliders->m_count; ++i) {
                const CCollider* collider = colliders->PointerAt<CCollider>(i);
                if (collider->m_type != COLLIDER_TYPE_MESH || collider->m_worldMeshVertices == nullptr) continue;
                for (int32_t v = 0; v + 2 < collider->m_cornerCount; v += 3) {
                    const CColliderVertex* corner = collider->m_worldMeshVertices + v;
                    float nz = std::fabs(corner[0].m_normal[2] + corner[1].m_normal[2] + corner[2].m_normal[2]) / 3.0f;
                    if (name == u"FIELD" && nz > 0.5f) continue;  // ground and rim top: floors
                    auto at = [&](int i) { return CVec{corner[i].m_position[0], corner[i].m_position[1], corner[i].m_position[2]}; };
                    walls.push_back({at(0), at(1), at(2), object});
                }
            }
        });
        return walls;
    }
};

// The checks of one character over a run.
class CCharacterWatch {
public:
    // `soleBelowOrigin`: from the origin down to the soles (negative: the
    // soles lie above it); `heights`: above the origin, where its body meets walls.
    CCharacterWatch(const char* who, CCharacterBase* character, float soleBelowOrigin, std::vector<float> heights)
        : m_who(who), m_character(character), m_soleBelowOrigin(soleBelowOrigin), m_heights(std::move(heights)) {}

    void Before() { m_before = Place(); }

    // An empty text when all is well; otherwise what went wrong.
    std::string Check(const CWorldOutline& outline, const std::vector<CTriangle3>& walls) {
        const float* p = m_character->Position();
        std::ostringstream fault;
        for (int i = 0; i < 3; ++i)
            if (!std::isfinite(p[i]) || !std::isfinite(m_character->Angles()[i])) fault << "non-finite place or facing; ";
        if (!outline.Contains(p[0], p[1])) fault << "left the world; ";
        // The design's fall lands with one drop that may reach below the
        // ground; the next tick lifts the character back onto it.
        m_belowTicks = p[2] - m_soleBelowOrigin < -SOLE_TOLERANCE ? m_belowTicks + 1 : 0;
        if (m_belowTicks > 1) fault << "sole " << p[2] - m_soleBelowOrigin << " below the field; ";
        m_airTicks = (m_character->m_isActive && !m_character->m_onFloor) ? m_airTicks + 1 : 0;
        if (m_airTicks > MAX_AIR_TICKS) fault << "falling for " << m_airTicks << " ticks; ";
        CVec now = Place();
        for (float height : m_heights) {
            CVec p0{m_before[0], m_before[1], m_before[2] + height}, p1{now[0], now[1], now[2] + height};
            for (const CTriangle3& wall : walls)
                if (SegmentHitsTriangle(p0, p1, wall.a.data(), wall.b.data(), wall.c.data())) {
                    std::u16string_view owner = wall.m_owner->m_name.View();
                    fault << "passed through " << std::string(owner.begin(), owner.end()) << " at height " << height << "; ";
                    height = 1e9f;
                    break;
                }
        }
        std::string text = fault.str();
        if (text.empty()) return text;
        std::ostringstream report;
        report << m_who << " at (" << now[0] << ", " << now[1] << ", " << now[2] << ") from (" << m_before[0] << ", "
               << m_before[1] << ", " << m_before[2] << "), floor " << int(m_character->m_onFloor) << " wall "
               << int(m_character->m_onWall);
        if (m_character->m_onWall && m_character->m_wallObject) {
            std::u16string_view wall = m_character->m_wallObject->m_name.View();
            const float* n = m_character->m_wallNormal;
            report << " " << std::string(wall.begin(), wall.end()) << " (" << n[0] << ", " << n[1] << ", " << n[2] << ")";
        }
        report << ": " << text;
        return report.str();
    }

private:
    CVec Place() const {
        const float* p = m_character->Position();
        return {p[0], p[1], p[2]};
    }

    const char* m_who;
    CCharacterBase* m_character;
    float m_soleBelowOrigin;
    std::vector<float> m_heights;
    CVec m_before{};
    int m_airTicks = 0;
    int m_belowTicks = 0;
};

// Random keys: arrows held for 3 to 60 ticks (sometimes a second arrow
// pressed over the first), pauses, and swings.
class CRandomPlayer {
public:
    explicit CRandomPlayer(uint32_t seed) : m_random(seed) {}

    // The key events of this tick, sent before it runs.
    void Press(CPlayWorld& world) {
        if (m_ticksLeft-- > 0) {
            if (m_held != 0 && Draw(0, 99) < 3) {  // another arrow over the held one
                m_held = ARROWS[Draw(0, 3)];
                world.Key(m_held, true);
            }
            return;
        }
        if (m_held != 0) world.Key(m_held, false);
        m_held = 0;
        int choice = Draw(0, 99);
        if (choice < 75) {
            m_held = ARROWS[Draw(0, 3)];
            world.Key(m_held, true);
            m_ticksLeft = Draw(3, 60);
        } else if (choice < 90) {
            world.Key(KEY_SPACE, true);
            world.Key(KEY_SPACE, false);
            m_ticksLeft = Draw(1, 20);
        } else {
            m_ticksLeft = Draw(3, 30);
        }
    }

private:
    static constexpr uint32_t ARROWS[4] = {KEY_LEFT, KEY_UP, KEY_RIGHT, KEY_DOWN};
    int Draw(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }

    std::mt19937 m_random;
    uint32_t m_held = 0;
    int m_ticksLeft = 0;
};

bool HaveContent() { return std::filesystem::exists(std::filesystem::path(QR_RUN_DIR) / "model" / "jimen.mdl"); }

// Plays one seed; an empty text when every tick passed, else the first fault.
std::string PlaySeed(uint32_t seed, int ticks) {
    CPlayWorld world(seed);
    if (world.m_player == nullptr || world.m_enemy == nullptr) return "the scene has no player or enemy";
    static const CWorldOutline outline;
    CRandomPlayer keys(seed);
    CCharacterWatch player("player", world.m_player, assetgen::MABU_REST_HEIGHT, {-0.2f, 0.0f});
    CCharacterWatch enemy("enemy", world.m_enemy, -assetgen::DEZUV_REST_DEPTH, {0.8f, 1.0f});
    std::vector<CTriangle3> walls;
    for (int tick = 0; tick < ticks; ++tick) {
        keys.Press(world);
        player.Before();
        enemy.Before();
        RunLogicTick(world.m_registry);
        if (tick == 0) walls = world.WallTriangles();  // the scenery stands still
        for (CCharacterWatch* watch : {&player, &enemy}) {
            std::string fault = watch->Check(outline, walls);
            if (!fault.empty()) return "seed " + std::to_string(seed) + ", tick " + std::to_string(tick) + ": " + fault;
        }
    }
    return {};
}

class RandomPlay : public ::testing::TestWithParam<uint32_t> {
protected:
    void SetUp() override {
        if (!HaveContent()) GTEST_SKIP() << "no generated content in " << QR_RUN_DIR;
    }
};

TEST_P(RandomPlay, PlayerAndEnemyStayInsideTheWorld) {
    std::string fault = PlaySeed(GetParam(), TICKS_PER_RUN);
    EXPECT_TRUE(fault.empty()) << fault;
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomPlay,
                         ::testing::Values(1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u, 11u, 12u, 13u, 14u, 15u, 16u, 17u,
                                           18u, 19u, 20u));

int EnvironmentNumber(const char* name, int otherwise) {
    const char* text = std::getenv(name);
    return text != nullptr && *text != '\0' ? std::atoi(text) : otherwise;
}

// The long run of scripts/soak: QR_RANDOM_PLAY_SEEDS seeds after the table's,
// QR_RANDOM_PLAY_TICKS ticks each; every failing seed is reported.
TEST(RandomPlayLong, ManySeeds) {
    const int seeds = EnvironmentNumber("QR_RANDOM_PLAY_SEEDS", 0);
    if (seeds <= 0) GTEST_SKIP() << "set QR_RANDOM_PLAY_SEEDS to run (scripts/soak does)";
    if (!HaveContent()) GTEST_SKIP() << "no generated content in " << QR_RUN_DIR;
    const int ticks = EnvironmentNumber("QR_RANDOM_PLAY_TICKS", TICKS_PER_RUN);
    int failed = 0;
    for (int n = 0; n < seeds; ++n) {
        std::string fault = PlaySeed(static_cast<uint32_t>(1000 + n), ticks);
        if (!fault.empty()) ++failed;
        EXPECT_TRUE(fault.empty()) << fault;
    }
    std::printf("random play: %d seeds of %d ticks, %d failed\n", seeds, ticks, failed);
}

// The safety net, over the real world: a fall that no floor ends brings the
// character back to where it last stood (or started), fall speed reset; the
// fall itself keeps its doubling drops until then.
class FallSafetyNet : public ::testing::Test {
protected:
    void SetUp() override {
        if (!HaveContent()) GTEST_SKIP() << "no generated content in " << QR_RUN_DIR;
        m_play = std::make_unique<CPlayWorld>(7);
        ASSERT_NE(m_play->m_player, nullptr);
        ASSERT_NE(m_play->m_enemy, nullptr);
    }

    // Ticks until `character` is lifted back up (its height rises); the
    // drops before.
    std::vector<float> FallUntilCaught(CCharacterBase& character, int* ticks) {
        std::vector<float> drops;
        for (*ticks = 1; *ticks <= 40; ++*ticks) {
            float z = character.Position()[2];
            RunLogicTick(m_play->m_registry);
            if (character.Position()[2] > z) break;
            drops.push_back(z - character.Position()[2]);
        }
        return drops;
    }

    std::unique_ptr<CPlayWorld> m_play;
};

TEST_F(FallSafetyNet, ThePlayerOutsideTheWorldComesBackToWhereItStood) {
    CMabu& player = *m_play->m_player;
    for (int tick = 0; tick < 30; ++tick) RunLogicTick(m_play->m_registry);
    ASSERT_TRUE(player.m_onFloor);
    const CVec stood{player.Position()[0], player.Position()[1], player.Position()[2]};
    player.PlaceAt(30.0f, 30.0f, stood[2]);  // far beyond the rim: nothing below
    int ticks = 0;
    std::vector<float> drops = FallUntilCaught(player, &ticks);
    ASSERT_LE(ticks, 40) << "never came back";
    ASSERT_GE(drops.size(), 4u);
    const float ordinary[] = {0.1f, 0.2f, 0.4f, 0.8f};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(drops[static_cast<size_t>(i)], ordinary[i], 1e-5) << i;
    for (int axis = 0; axis < 3; ++axis) EXPECT_EQ(player.Position()[axis], stood[axis]);
    EXPECT_EQ(player.m_fallSpeed, CMabu::START_FALL_SPEED);
    EXPECT_EQ(player.m_goodPosition[0], stood[0]);
    for (int tick = 0; tick < 10; ++tick) RunLogicTick(m_play->m_registry);
    EXPECT_TRUE(player.m_onFloor);
    EXPECT_NEAR(player.Position()[2], stood[2], 1e-4);
}

// The enemy never sinks below its last floor contact − 0.6 (0 without one),
// so it cannot fall out by itself; one that is found far below the world is
// still brought back to where it stood (within the step it walks on).
TEST_F(FallSafetyNet, TheEnemyFarBelowTheWorldComesBackToWhereItStood) {
    CDezuv& enemy = *m_play->m_enemy;
    for (int tick = 0; tick < 30; ++tick) RunLogicTick(m_play->m_registry);
    ASSERT_TRUE(enemy.m_onFloor);
    const CVec stood{enemy.Position()[0], enemy.Position()[1], enemy.Position()[2]};
    enemy.PlaceAt(-30.0f, 30.0f, -50.0f);
    RunLogicTick(m_play->m_registry);
    EXPECT_LT(std::hypot(enemy.Position()[0] - stood[0], enemy.Position()[1] - stood[1]), 0.26f);
    EXPECT_EQ(enemy.Position()[2], stood[2]);
    EXPECT_EQ(enemy.m_fallSpeed, CDezuv::START_FALL_SPEED);
    for (int tick = 0; tick < 10; ++tick) RunLogicTick(m_play->m_registry);
    EXPECT_TRUE(enemy.m_onFloor);
    EXPECT_NEAR(enemy.Position()[2], stood[2], 1e-4);
}

TEST_F(FallSafetyNet, APlayerThatNeverStoodComesBackToItsStart) {
    CMabu& player = *m_play->m_player;
    const CVec start{player.Position()[0], player.Position()[1], player.Position()[2]};
    m_play->m_registry.FindObject(u"FIELD")->m_isActive = 0;  // nothing to land on
    int ticks = 0;
    std::vector<float> drops = FallUntilCaught(player, &ticks);
    ASSERT_LE(ticks, 40) << "never came back";
    ASSERT_GE(drops.size(), 4u);
    EXPECT_NEAR(drops[0], 0.1f, 1e-5);
    EXPECT_NEAR(drops[3], 0.8f, 1e-5);
    for (int axis = 0; axis < 3; ++axis) EXPECT_EQ(player.Position()[axis], start[axis]);
    EXPECT_EQ(player.m_fallSpeed, CMabu::START_FALL_SPEED);
}

// Determinism: the world's generator is all the chance there is, so two
// worlds of one seed under one input stay identical tick for tick, even
// when they run side by side; another seed makes another game.
TEST(SeededWorlds, OneSeedAndOneInputReplayTheSameGame) {
    if (!HaveContent()) GTEST_SKIP() << "no generated content in " << QR_RUN_DIR;
    CPlayWorld first(42), second(42), other(43);
    CRandomPlayer firstKeys(5), secondKeys(5), otherKeys(5);
    bool otherDiffers = false;
    for (int tick = 0; tick < 3000; ++tick) {
        firstKeys.Press(first);
        RunLogicTick(first.m_registry);
        secondKeys.Press(second);
        RunLogicTick(second.m_registry);
        otherKeys.Press(other);
        RunLogicTick(other.m_registry);
        for (auto [a, b] : {std::pair<CCharacterBase*, CCharacterBase*>{first.m_player, second.m_player},
                            std::pair<CCharacterBase*, CCharacterBase*>{first.m_enemy, second.m_enemy}}) {
            ASSERT_EQ(std::memcmp(a->Position(), b->Position(), 3 * sizeof(float)), 0) << "tick " << tick;
            ASSERT_EQ(std::memcmp(a->Angles(), b->Angles(), 3 * sizeof(float)), 0) << "tick " << tick;
        }
        otherDiffers |= std::memcmp(first.m_enemy->Position(), other.m_enemy->Position(), 3 * sizeof(float)) != 0;
    }
    EXPECT_EQ(first.m_enemy->m_wanderHeading, second.m_enemy->m_wanderHeading);
    EXPECT_EQ(first.m_enemy->m_isDown, second.m_enemy->m_isDown);
    EXPECT_EQ(first.m_world.m_random, second.m_world.m_random);
    EXPECT_TRUE(otherDiffers);
}

}  // namespace
