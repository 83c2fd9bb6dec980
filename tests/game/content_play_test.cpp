// Play-tests of the game's logic over the generated content of the run
// directory: the player rests on the field, walks into every direction
// without falling through the field or passing through the fence or the hut,
// the enemy wanders for ten minutes inside the world, and an approach and a
// swing knock the enemy down. Seeded and scripted, headless (no rendering).
#include "assets/CColliderSet.h"
#include "game/CCharacterBase.h"
#include "game/CDezuv.h"
#include "game/CGameWorld.h"
#include "game/CMabu.h"
#include "game/CModelRegistry.h"
#include "game/FrameTick.h"
#include "game/SceneScript.h"
#include "platform/base/fs.h"
#include "render/CRenderModel.h"

#include "SegmentTriangle.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using CVec = std::array<float, 3>;

using test_geometry::SegmentHitsTriangle;

class ContentPlay : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(std::filesystem::path(QR_RUN_DIR) / "model" / "jimen.mdl"))
            GTEST_SKIP() << "no generated content in " << QR_RUN_DIR;
        m_saved = platform::fs::GetCurrentDir();
        ASSERT_TRUE(platform::fs::SetCurrentDir(std::filesystem::path(QR_RUN_DIR).u16string()));
        m_world.ConnectTo(m_registry);
        BuildScene(m_registry, m_world);
        platform::fs::SetCurrentDir(m_saved);
        m_player = dynamic_cast<CMabu*>(m_registry.FindObject(u"MABU1"));
        m_enemy = dynamic_cast<CDezuv*>(m_registry.FindObject(u"DEZUV"));
        ASSERT_NE(m_player, nullptr);
        ASSERT_NE(m_enemy, nullptr);
        ASSERT_EQ(m_registry.m_scenery->m_count, 20);
        m_enemy->m_wanderHeading = 30.0f;
        RunLogicTick(m_registry);  // colliders in their world places
        const CColliderSet* field = m_registry.FindObject(u"FIELD")->m_currentColliders;
        for (int axis = 0; axis < 3; ++axis) {
            m_fieldMin[axis] = field->m_boundsMin[axis];
            m_fieldMax[axis] = field->m_boundsMax[axis];
        }
    }

    void Key(uint32_t key, bool down) {
        m_registry.ForEachObject([&](CCharacterBase* object) {
            if (down)
                object->OnKeyDown(key);
            else
                object->OnKeyUp(key);
        });
    }

    // Whether the object's step from `from` to its place now passed through a
    // wall of the fence or the hut, at `height` above its origin.
    bool PassedThroughWalls(const CVec& from, const CCharacterBase& object, float height) const {
        const float* now = object.Position();
        CVec p0{from[0], from[1], from[2] + height}, p1{now[0], now[1], now[2] + height};
        bool crossed = false;
        m_registry.ForEachObject([&](CCharacterBase* wall) {
            std::u16string_view name = wall->m_name.View();
            if (crossed || !(name.starts_with(u"SAKU") || name == u"KOYA") || wall->m_currentColliders == nullptr) return;
            const CArray* colliders = wall->m_currentColliders->m_colliders;
            for (int64_t i = 0; i < colliders->m_count && !crossed; ++i) {
                const CCollider* collider = colliders->PointerAt<CCollider>(i);
                if (collider->m_type != COLLIDER_TYPE_MESH || collider->m_worldMeshVertices == nullptr) continue;
                for (int32_t v = 0; v + 2 < collider->m_cornerCount && !crossed; v += 3)
                    crossed = SegmentHitsTriangle(p0, p1, collider->m_worldMeshVertices[v].m_position,
                                                  collider->m_worldMeshVertices[v + 1].m_position,
                                                  collider->m_worldMeshVertices[v + 2].m_position);
            }
        });
        return crossed;
    }

    bool InsideField(const float* p) const {
        return p[0] > m_fieldMin[0] && p[0] < m_fieldMax[0] && p[1] > m_fieldMin[1] && p[1] < m_fieldMax[1];
    }

    static CVec Place(const CCharacterBase& object) {
        const float* p = object.Position();
        return {p[0], p[1], p[2]};
    }

    std::u16string m_saved;
    CModelRegistry m_registry{nullptr};
    CGameWorld m_world{20261216};
    CMabu* m_player = nullptr;
    CDezuv* m_enemy = nullptr;
    float m_fieldMin[3] = {}, m_fieldMax[3] = {};
};

TEST_F(ContentPlay, ThePlayerComesToRestOnTheField) {
    float previous = 0;
    for (int tick = 1; tick <= 20; ++tick) {
        RunLogicTick(m_registry);
        if (tick == 20) {
            EXPECT_NEAR(m_player->Position()[2], previous, 0.01f);
        }
        previous = m_player->Position()[2];
    }
    EXPECT_TRUE(m_player->m_onFloor);
    EXPECT_EQ(m_player->m_floorObject, m_registry.FindObject(u"FIELD"));
    EXPECT_NEAR(m_player->Position()[2], m_player->m_floorPoint[2] + 0.4f, 0.02f);
    for (int tick = 0; tick < 30; ++tick) RunLogicTick(m_registry);
    EXPECT_NEAR(m_player->Position()[2], previous, 0.01f);
}

TEST_F(ContentPlay, WalkingEveryWayNeverFallsThroughOrPassesAWall) {
    const uint32_t directions[] = {0x26, 0x25, 0x28, 0x27};
    for (uint32_t key : directions) {
        SCOPED_TRACE(key);
        m_player->PlaceAt(0.0f, 0.0f, 1.2f);
        std::memcpy(m_player->m_goodPosition, m_player->Position(), sizeof m_player->m_goodPosition);
        for (int tick = 0; tick < 20; ++tick) RunLogicTick(m_registry);
        Key(key, true);
        for (int tick = 0; tick < 100; ++tick) {  // 3 seconds
            CVec before = Place(*m_player);
            RunLogicTick(m_registry);
            const float* p = m_player->Position();
            ASSERT_TRUE(std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]));
            ASSERT_GT(p[2], m_fieldMin[2]) << "fell through the field at tick " << tick;
            ASSERT_TRUE(InsideField(p)) << "left the field at tick " << tick;
            ASSERT_FALSE(PassedThroughWalls(before, *m_player, 0.2f)) << "through a wall at tick " << tick;
        }
        Key(key, false);
        EXPECT_TRUE(m_player->m_onFloor);
        // Either it walked a good way (and was stopped or turned aside by the
        // fence), or a wall stood right in front of it (the hut, to the right)
        // and held it at the start.
        float walked = std::hypot(m_player->Position()[0], m_player->Position()[1]);
        EXPECT_TRUE(walked > 2.5f || (walked < 1.0f && key == 0x27)) << walked;
    }
}

TEST_F(ContentPlay, TheEnemyWandersTenMinutesInsideTheWorld) {
    float lowest = 1e9f;
    int lastFloorTick = 0;
    for (int tick = 0; tick < 20000; ++tick) {  // ten minutes at 30 ms
        CVec before = Place(*m_enemy);
        RunLogicTick(m_registry);
        const float* p = m_enemy->Position();
        ASSERT_TRUE(std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]));
        ASSERT_TRUE(InsideField(p)) << "left the field at tick " << tick;
        ASSERT_FALSE(PassedThroughWalls(before, *m_enemy, 0.9f)) << "through a wall at tick " << tick;
        lowest = std::min(lowest, p[2]);
        if (m_enemy->m_onFloor) lastFloorTick = tick;
        ASSERT_LT(tick - lastFloorTick, 15) << "fell at tick " << tick;
    }
    EXPECT_GT(lowest, m_fieldMin[2] - 0.7f);
}

TEST_F(ContentPlay, AnApproachAndASwingKnockTheEnemyDown) {
    // The enemy waits on the player's path along +x; six ticks of walking
    // turn the player fully towards it (30 degrees a tick) and bring it 1.5
    // along, so that the swing's middle reaches the enemy.
    m_enemy->m_walkSpeed = 0.0f;
    m_enemy->PlaceAt(2.2f, 0.0f, m_enemy->Position()[2]);
    std::memcpy(m_enemy->m_goodPosition, m_enemy->Position(), sizeof m_enemy->m_goodPosition);
    for (int tick = 0; tick < 20; ++tick) RunLogicTick(m_registry);
    Key(0x26, true);  // up: towards +x
    for (int tick = 0; tick < 6; ++tick) RunLogicTick(m_registry);
    ASSERT_NEAR(m_player->Angles()[2], 180.0f, 1e-3);
    Key(0x26, false);
    for (int tick = 0; tick < 3; ++tick) RunLogicTick(m_registry);
    Key(0x20, true);
    Key(0x20, false);

    // The clips the enemy shows from the tick after the hit until it walks again.
    std::vector<std::u16string> sequence;
    int soundStarts = 0;
    uint8_t soundOn = 0;
    bool wasDown = false;
    for (int tick = 0; tick < 3000; ++tick) {
        RunLogicTick(m_registry);
        std::u16string clip(m_enemy->m_currentAnimation.View());
        bool started = !sequence.empty() || (m_enemy->m_isDown && clip != u"WALK");
        if (started && (sequence.empty() || sequence.back() != clip)) sequence.push_back(clip);
        soundStarts += m_enemy->m_hitSoundOn && !soundOn;
        soundOn = m_enemy->m_hitSoundOn;
        if (wasDown && !m_enemy->m_isDown) break;
        wasDown = m_enemy->m_isDown;
    }
    std::vector<std::u16string> expected = {u"DOWN", u"DOWNDOWN", u"UP", u"WALK"};
    EXPECT_EQ(sequence, expected);
    EXPECT_EQ(soundStarts, 1);
    EXPECT_EQ(m_enemy->m_currentRenderModel, m_enemy->RenderModelAt(0));
}

}  // namespace
