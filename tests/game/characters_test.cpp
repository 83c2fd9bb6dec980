// The player, the stick and the enemy, tick by tick, over the small model
// fixture: controls, steps, turning, falling, the stick following, the hit's
// facing and knock-back, the enemy's wandering and down sequence. Contacts
// come from a scripted collision test (a function of the tested object's
// position), so every movement rule is exercised in isolation.
#include "game/CDezuv.h"
#include "game/CGameWorld.h"
#include "game/CMabu.h"
#include "game/CModelRegistry.h"
#include "game/CStick.h"
#include "game/CharacterControls.h"
#include "game/ModelLoading.h"

#include "render/CRenderModel.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <vector>

namespace {

using namespace controls;

// Builds the path of a file in the assets fixture directory under QR_TEST_DATA_DIR; SetUp copies
// the model and clip fixtures from there into the scratch directory.
std::filesystem::path Fixture(const char* name) { return std::filesystem::path(QR_TEST_DATA_DIR) / "assets" / name; }

// A world of player, enemy (two models) and stick over the small model, with
// every clip the game names loaded from the fixture clip.
class Characters : public ::testing::Test {
protected:
    // The fixtures are copied into a scratch "model" directory, and that directory is made current
    // before any load. Every later load names a relative "./model/..." path, so a load made before
    // MakeCurrent would look in the wrong place.
    void SetUp() override {
        std::filesystem::create_directories(m_dir / "model");
        for (const char* name : {"small_model.mdl", "walk.ani"}) std::filesystem::copy_file(Fixture(name), m_dir / "model" / name);
        ASSERT_TRUE(m_dir.MakeCurrent());
        // The registry is attached to the world before the three characters are built on
        // `&m_world`.
        m_world.m_registry = &m_registry;

        // The player and the stick have one model each, under key 0. The enemy has two, under keys
        // 0 and 1, and its down clips are loaded into the second one.
        m_player = Add(new CMabu(&m_world), u"MABU1", {0});
        m_enemy = Add(new CDezuv(&m_world), u"DEZUV", {0, 1});
        m_stick = Add(new CStick(&m_world), u"STICK", {0});
        // The enemy's first model becomes current. The hit test later expects it to be current
        // again once the down sequence has run out.
        SelectModel(m_enemy, 0);
        for (const char16_t* clip : {u"STOP", u"WALK", u"ATTACK"}) {
            m_registry.LoadAnimation(u"./model/walk.ani", clip, u"MABU1", 0);
            m_registry.LoadAnimation(u"./model/walk.ani", clip, u"STICK", 0);
        }
        for (const char16_t* clip : {u"STOP", u"WALK", u"UP"}) m_registry.LoadAnimation(u"./model/walk.ani", clip, u"DEZUV", 0);
        // DOWN and DOWNDOWN go to the enemy's model under key 1, while STOP, WALK and UP go to
        // model 0, so the down sequence has to switch models and back.
        for (const char16_t* clip : {u"DOWN", u"DOWNDOWN"}) m_registry.LoadAnimation(u"./model/walk.ani", clip, u"DEZUV", 1);
        // Called only after every clip of that name has been loaded.
        for (const char16_t* name : {u"MABU1", u"DEZUV", u"STICK"}) m_registry.PrepareAnimations(name);
        // Every collision test the world runs goes through Contacts, so each tick's floors and
        // walls come only from the scripted `m_contacts`.
        m_world.m_testCollision = [this](CCharacterBase& object) { Contacts(object); };
        // The enemy starts at (10, 10, 0). Tests that need it somewhere else place it again.
        m_enemy->PlaceAt(10, 10, 0);
    }

    // Loads one model per key. EXPECT rather than ASSERT means a failed load is reported but setup
    // goes on. Listing the object as a character lets ForEachObject, and so every tick and key
    // event, reach it.
    template <class T> T* Add(T* object, const char16_t* name, std::initializer_list<uint64_t> keys) {
        for (uint64_t key : keys) EXPECT_TRUE(LoadModel(object, nullptr, u"./model/small_model.mdl", name, key));
        m_registry.m_characters->PushBack(object);
        return object;
    }

    // The scripted collision test: clears the object's contacts, then asks `m_contacts`.
    void Contacts(CCharacterBase& object) {
        // Contacts are cleared before each script call, so a floor or wall lasts only for the tick
        // that sets it. With `m_contacts` null an object has no floor at all, as in the falling
        // test.
        object.m_onFloor = object.m_onWall = 0;
        object.m_wallObject = object.m_floorObject = nullptr;
        if (m_contacts) m_contacts(object);
    }

    // One logic tick: Update, clock and pose, collision, PostCollision.
    void Tick() {
        // The four passes keep this order, and each finishes over all objects before the next
        // begins. Update applies keys and movement, the clock and pose follow, then contacts are
        // set, and PostCollision reacts to them.
        m_registry.ForEachObject([](CCharacterBase* object) { object->Update(); });
        m_registry.ForEachObject([](CCharacterBase* object) {
            // The clip clock advances 8 frames per tick. The key-repeat test reads this counter to
            // see whether a clip was restarted.
            object->m_currentRenderModel->m_frameCounter += 8;
            object->m_currentRenderModel->UpdatePose();
        });
        m_registry.ForEachObject([this](CCharacterBase* object) { Contacts(*object); });
        m_registry.ForEachObject([](CCharacterBase* object) { object->PostCollision(); });
    }

    // Key events go to every object, so the player and the stick both see each key; the swing test
    // relies on this.
    void KeyDown(uint32_t key) { m_registry.ForEachObject([key](CCharacterBase* object) { object->OnKeyDown(key); }); }
    void KeyUp(uint32_t key) { m_registry.ForEachObject([key](CCharacterBase* object) { object->OnKeyUp(key); }); }

    // Only the height of the floor point is set. With the default floor at −0.4 the player stands
    // at z 0, and with a floor at 2 it stands at 2.4.
    static void Floor(CCharacterBase& object, float z) {
        object.m_onFloor = 1;
        object.m_floorPoint[2] = z;
    }
    // The wall normal is kept horizontal (z = 0), and `other` is recorded as the object that was
    // touched.
    void Wall(CCharacterBase& object, CCharacterBase* other, float nx, float ny) {
        object.m_onWall = 1;
        object.m_wallObject = other;
        object.m_wallNormal[0] = nx;
        object.m_wallNormal[1] = ny;
        object.m_wallNormal[2] = 0.0f;
    }

    CTempDir m_dir;
    CModelRegistry m_registry{nullptr};
    CGameWorld m_world;
    CMabu* m_player = nullptr;
    CDezuv* m_enemy = nullptr;
    CStick* m_stick = nullptr;
    // The default script puts a floor at z −0.4 under every object on every tick, and no walls.
    std::function<void(CCharacterBase&)> m_contacts = [](CCharacterBase& object) { Floor(object, -0.4f); };
};

// Speed grows by 0.1 a tick and stops growing at 0.3, giving steps of 0.1, 0.2, 0.3, 0.3. After a
// release, the next walk starts again from 0.1.
TEST_F(Characters, StepsGrowFromRestAndEveryReleaseStopsTheWalk) {
    KeyDown(KEY_UP);  // heading 180: walks to +x
    std::vector<float> steps;
    for (int tick = 0; tick < 4; ++tick) {
        float before = m_player->Position()[0];
        Tick();
        steps.push_back(m_player->Position()[0] - before);
    }
    EXPECT_NEAR(steps[0], 0.1f, 1e-5);
    EXPECT_NEAR(steps[1], 0.2f, 1e-5);
    EXPECT_NEAR(steps[2], 0.3f, 1e-5);
    EXPECT_NEAR(steps[3], 0.3f, 1e-5);
    KeyUp('A');  // any key ends the walk
    EXPECT_EQ(m_player->m_isWalking, 0);
    EXPECT_EQ(m_player->m_speed, 0.0f);
    EXPECT_TRUE(m_player->m_currentAnimation.Equals(u"STOP"));
    float rest = m_player->Position()[0];
    Tick();
    EXPECT_EQ(m_player->Position()[0], rest);
    KeyDown(KEY_UP);
    Tick();
    EXPECT_NEAR(m_player->Position()[0] - rest, 0.1f, 1e-5);
}

// Neither a repeated key nor a change of direction moves the clock back, so the walk clip is not
// restarted. The heading still changes to 270 for LEFT.
TEST_F(Characters, KeyRepeatSwitchesTheWalkClipOnlyOnce) {
    KeyDown(KEY_RIGHT);
    Tick();
    int64_t clock = m_player->m_currentRenderModel->m_frameCounter;
    KeyDown(KEY_RIGHT);  // repeat
    KeyDown(KEY_LEFT);   // a new heading, still the same walk
    EXPECT_EQ(m_player->m_currentRenderModel->m_frameCounter, clock);
    EXPECT_EQ(m_player->m_heading, 270.0f);
}

// Facing turns 30° a tick from 90 toward 270, while the position already moves toward +y from the
// first tick.
TEST_F(Characters, TurningAroundTakesSixTicksWhileTheBodyAlreadyGoesTheNewWay) {
    KeyDown(KEY_RIGHT);  // heading 90
    for (int tick = 0; tick < 8; ++tick) Tick();
    ASSERT_NEAR(m_player->Angles()[2], 90.0f, 1e-4);
    KeyDown(KEY_LEFT);  // heading 270
    std::vector<float> facings;
    for (int tick = 0; tick < 6; ++tick) {
        float y = m_player->Position()[1];
        Tick();
        EXPECT_GT(m_player->Position()[1], y) << "tick " << tick;  // left walks to +y at once
        facings.push_back(m_player->Angles()[2]);
    }
    // 90 plus 30 per tick gives 120, 150, 180, 210, 240, 270. Facings above 180 are reported minus
    // 360, so 210 shows as −150 and 270 as −90.
    std::vector<float> expected = {120, 150, 180, -150, -120, -90};
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(facings[i], expected[i], 1e-3) << i;
    Tick();
    EXPECT_NEAR(m_player->Angles()[2], -90.0f, 1e-3);
}

// With no floor the drop doubles each tick: 0.1, 0.2, 0.4, 0.8. Throughout, the camera eye stays
// at height 5 and five units behind the player on x.
TEST_F(Characters, WithoutFloorThePlayerFallsDoublingAndTheCameraFollows) {
    m_contacts = nullptr;
    std::vector<float> drops;
    for (int tick = 0; tick < 4; ++tick) {
        float z = m_player->Position()[2];
        Tick();
        drops.push_back(z - m_player->Position()[2]);
        EXPECT_EQ(m_world.m_cameraEye[2], 5.0f);
        EXPECT_EQ(m_world.m_cameraEye[0], m_player->Position()[0] - 5.0f);
    }
    EXPECT_NEAR(drops[0], 0.1f, 1e-6);
    EXPECT_NEAR(drops[1], 0.2f, 1e-6);
    EXPECT_NEAR(drops[2], 0.4f, 1e-6);
    EXPECT_NEAR(drops[3], 0.8f, 1e-6);
    // A fall of any length stays finite.
    for (int tick = 0; tick < 400; ++tick) Tick();
    EXPECT_TRUE(std::isfinite(m_player->Position()[2]));
    EXPECT_TRUE(std::isfinite(m_enemy->Position()[2]));
    EXPECT_LE(m_player->m_fallSpeed, CMabu::MAX_FALL_SPEED);
}

// With the floor at 2 the player stays at 2.4 while walking. The stick copies the player's
// position exactly on the same tick.
TEST_F(Characters, ThePlayerStandsOnItsFloorAndTheStickIsAtItsPlaceAfterEveryTick) {
    m_contacts = [](CCharacterBase& object) { Floor(object, 2.0f); };
    KeyDown(KEY_DOWN);
    for (int tick = 0; tick < 5; ++tick) {
        Tick();
        EXPECT_NEAR(m_player->Position()[2], 2.4f, 1e-6);
        for (int axis = 0; axis < 3; ++axis) EXPECT_EQ(m_stick->Position()[axis], m_player->Position()[axis]);
    }
    Tick();  // the stick's Update takes the facing too
    EXPECT_EQ(m_stick->Angles()[2], m_player->Angles()[2]);
}

// SPACE hands the active role from the player to the stick, and walking keys are ignored during
// the swing. The cap of 200 ticks keeps a swing that never ends from hanging the test.
TEST_F(Characters, ASwingMakesTheStickTheObstacleIgnoresKeysAndEndsInStop) {
    KeyDown(KEY_SPACE);
    EXPECT_EQ(m_player->m_isActive, 0);
    EXPECT_EQ(m_stick->m_isActive, 1);
    KeyDown(KEY_UP);  // ignored while swinging
    EXPECT_EQ(m_player->m_isWalking, 0);
    EXPECT_EQ(m_stick->m_isWalking, 0);
    int ticks = 0;
    while (m_player->m_isAttacking && ticks < 200) {
        Tick();
        ++ticks;
    }
    EXPECT_LT(ticks, 200);
    EXPECT_GT(ticks, 1);
    EXPECT_EQ(m_player->m_isActive, 1);
    EXPECT_EQ(m_stick->m_isActive, 0);
    EXPECT_TRUE(m_player->m_currentAnimation.Equals(u"STOP"));
}

// The attack sound starts once per swing (the flag rises on its first tick
// and stays up) and is stopped on the first tick after the swing.
TEST_F(Characters, TheAttackSoundStartsOncePerSwingAndStopsTheTickAfter) {
    // Each swing samples the flag on every tick it lasts plus one tick after, and both swings go
    // into one sequence.
    std::vector<int> soundOn;
    for (int swing = 0; swing < 2; ++swing) {
        KeyDown(KEY_SPACE);
        while (m_player->m_isAttacking) {
            Tick();
            soundOn.push_back(m_player->m_attackSoundOn);
        }
        Tick();
        soundOn.push_back(m_player->m_attackSoundOn);
    }
    int rises = 0;
    // A rise is a 1 at the start of the sequence or a 1 after a 0. Two swings must give exactly
    // two rises, so the flag never drops and rises again within one swing.
    for (size_t i = 0; i < soundOn.size(); ++i) rises += soundOn[i] == 1 && (i == 0 || soundOn[i - 1] == 0);
    EXPECT_EQ(rises, 2);
    EXPECT_EQ(soundOn.back(), 0);
}

// The wall appears once x passes 1, with a normal along −x. The player is held at or just under 1,
// is not thrown far back (it stays above 0.6), and does not drift sideways on a head-on wall.
TEST_F(Characters, WalkingHeadOnIntoAFenceStaysAtTheWall) {
    CCharacterBase fence;
    fence.m_name.Assign(u"SAKU");
    // A wall across x = 1, facing −x.
    m_contacts = [&](CCharacterBase& object) {
        Floor(object, -0.4f);
        if (&object == m_player && object.Position()[0] > 1.0f) Wall(object, &fence, -1, 0);
    };
    KeyDown(KEY_UP);
    for (int tick = 0; tick < 20; ++tick) Tick();
    EXPECT_LE(m_player->Position()[0], 1.0f + 1e-3);
    EXPECT_GT(m_player->Position()[0], 0.6f);
    EXPECT_NEAR(m_player->Position()[1], 0.0f, 1e-4);
}

// The wall appears once x − y exceeds 1. Staying on that line while y grows past 1 shows that the
// walk's push into the wall was removed and its part along the wall kept.
TEST_F(Characters, WalkingAlongAFenceSlides) {
    CCharacterBase fence;
    fence.m_name.Assign(u"SAKU");
    // A wall along the line x = y + 1 (normal (−1, 1)/√2), met while walking to +x.
    m_contacts = [&](CCharacterBase& object) {
        Floor(object, -0.4f);
        const float* p = object.Position();
        if (&object == m_player && p[0] - p[1] > 1.0f) Wall(object, &fence, -0.7071f, 0.7071f);
    };
    KeyDown(KEY_UP);
    for (int tick = 0; tick < 20; ++tick) Tick();
    const float* p = m_player->Position();
    EXPECT_LE(p[0] - p[1], 1.0f + 1e-3);
    EXPECT_GT(p[1], 1.0f);  // moved along the fence
}

// Walking into the enemy shoves it a fifth of a step a tick, with the player
// a fifth of a step behind; where the enemy would hit a wall neither moves.
TEST_F(Characters, ShovingTheEnemyMovesBothAFifthOfAStepUnlessTheEnemyIsBlocked) {
    CCharacterBase fence;
    fence.m_name.Assign(u"SAKU");
    for (bool blocked : {false, true}) {
        // In the blocked case the enemy starts 0.02 short of its fence at x −1.5, so any shove
        // puts it in contact. In the free case it starts at −2, where it has room.
        float enemyStart = blocked ? -1.52f : -2.0f;
        m_player->PlaceAt(enemyStart - 1.0f, 0, 0);
        m_enemy->PlaceAt(enemyStart, 0, 0);
        // A walk speed of 0 keeps the enemy from wandering, so any movement it shows comes from
        // the shove.
        m_enemy->m_walkSpeed = 0.0f;
        m_contacts = [&](CCharacterBase& object) {
            Floor(object, -0.4f);
            // The player touches the enemy once the gap between them drops below 0.9, with a
            // normal along −x.
            if (&object == m_player && m_enemy->Position()[0] - m_player->Position()[0] < 0.9f) Wall(object, m_enemy, -1, 0);
            if (&object == m_enemy && object.Position()[0] > -1.5f) Wall(object, &fence, -1, 0);
        };
        KeyDown(KEY_UP);  // walks to +x, into the enemy
        for (int tick = 0; tick < 12; ++tick) Tick();
        KeyUp(KEY_UP);
        if (blocked) {
            EXPECT_NEAR(m_enemy->Position()[0], enemyStart, 1e-6);
            EXPECT_LT(m_player->Position()[0], enemyStart - 0.9f + 0.31f);
        } else {
            EXPECT_GT(m_enemy->Position()[0], enemyStart + 0.1f);  // pushed along +x
            EXPECT_NEAR(m_enemy->Position()[1], 0.0f, 1e-4);
            EXPECT_LT(m_enemy->Position()[0] - m_player->Position()[0], 0.91f);  // the player stays at it
        }
        for (int tick = 0; tick < 3; ++tick) Tick();
    }
}

TEST(StickFacing, TheEnemyFacesThePlayer) {
    struct Case {
        float dx, dy, facing;
    } cases[] = {{0, 1, -90}, {0, -1, 90}, {1, 0, -180}, {-1, 0, 0}, {1, 1, -135}, {-1, 1, -45}, {0, 0, 0}};
    for (const Case& c : cases) EXPECT_NEAR(CStick::FacingTowardsPlayer(c.dx, c.dy), c.facing, 1e-3) << c.dx << "," << c.dy;
}

// One tick of the active stick touching the enemy (normal (0, −1)) knocks it down. The enemy then
// faces −90 and is knocked along +y.
TEST_F(Characters, AHitKnocksTheEnemyBackByShrinkingStepsAndItsSequenceRunsToWalk) {
    m_enemy->PlaceAt(0, 2, 0);
    m_enemy->m_walkSpeed = 0.0f;  // holds still until the hit
    m_player->PlaceAt(0, 0, 0);
    KeyDown(KEY_SPACE);
    m_contacts = [&](CCharacterBase& object) {
        Floor(object, -0.4f);
        if (&object == m_stick && m_stick->m_isActive) Wall(object, m_enemy, 0, -1);
    };
    Tick();
    ASSERT_EQ(m_enemy->m_isDown, 1);
    EXPECT_NEAR(m_enemy->Angles()[2], -90.0f, 1e-3);
    EXPECT_NEAR(m_enemy->m_knockDir[1], 1.0f, 1e-6);
    m_contacts = [](CCharacterBase& object) { Floor(object, -0.4f); };

    std::vector<float> distances;
    for (int tick = 0; tick < 14; ++tick) {
        float y = m_enemy->Position()[1];
        // Only the enemy's PostCollision runs here, so the knock-back is measured without Update
        // or posing.
        m_enemy->PostCollision();
        distances.push_back(m_enemy->Position()[1] - y);
    }
    // Each step is 5/6 of the one before, starting at 0.4167 (0.4167 × 5/6 = 0.3472). By the
    // twelfth step it is 0.4167 × (5/6)^11 ≈ 0.0561, and the thirteenth is 0. The steps add up to
    // 0.4167 × (1 − (5/6)^12) × 6 ≈ 2.22.
    const float expected[] = {0.4167f, 0.3472f, 0.2894f, 0.2411f};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(distances[i], expected[i], 1e-4) << i;
    EXPECT_NEAR(distances[11], 0.0561f, 1e-4);
    EXPECT_EQ(distances[12], 0.0f);
    float total = 0;
    for (float d : distances) total += d;
    EXPECT_NEAR(total, 2.22f, 0.01f);

    bool sawDownDown = false, sawUp = false;
    // Only the enemy's clock, pose and PostCollision advance, up to 2000 ticks. The sequence must
    // pass through DOWNDOWN and UP and end walking at speed 5 on its first model.
    for (int tick = 0; tick < 2000 && m_enemy->m_isDown; ++tick) {
        m_enemy->m_currentRenderModel->m_frameCounter += 8;
        m_enemy->m_currentRenderModel->UpdatePose();
        m_enemy->PostCollision();
        sawDownDown |= m_enemy->m_currentAnimation.Equals(u"DOWNDOWN");
        sawUp |= m_enemy->m_currentAnimation.Equals(u"UP");
    }
    EXPECT_TRUE(sawDownDown);
    EXPECT_TRUE(sawUp);
    EXPECT_EQ(m_enemy->m_isDown, 0);
    EXPECT_TRUE(m_enemy->m_currentAnimation.Equals(u"WALK"));
    EXPECT_EQ(m_enemy->m_currentRenderModel->m_speed, 5.0f);
    EXPECT_EQ(m_enemy->m_currentRenderModel, m_enemy->RenderModelAt(0));
}

// The stick's wall contact is set by hand and only the stick's PostCollision runs. An enemy that
// is already down keeps its zero knock speed and its facing of 33.
TEST_F(Characters, ASwingOnADownedEnemyDoesNothing) {
    m_enemy->m_isDown = 1;
    m_enemy->m_knockSpeed = 0.0f;
    m_enemy->SetAngles(0, 0, 33);
    KeyDown(KEY_SPACE);
    m_contacts = [&](CCharacterBase& object) {
        if (&object == m_stick) Wall(object, m_enemy, 0, -1);
    };
    m_stick->m_onWall = 1;
    m_stick->m_wallObject = m_enemy;
    m_stick->PostCollision();
    EXPECT_EQ(m_enemy->m_knockSpeed, 0.0f);
    EXPECT_EQ(m_enemy->Angles()[2], 33.0f);
}

TEST_F(Characters, AKnockBackIntoAFenceStopsAtOnce) {
    CCharacterBase fence;
    fence.m_name.Assign(u"SAKU");
    m_enemy->PlaceAt(0, 2, 0);
    // The good position is set to the current (0, 2, 0). The check below expects the enemy back at
    // exactly y 2 after it is blocked.
    std::memcpy(m_enemy->m_goodPosition, m_enemy->Position(), sizeof m_enemy->m_goodPosition);
    m_enemy->m_isDown = 1;
    m_enemy->m_knockSpeed = 0.5f;
    m_enemy->m_knockDir[1] = 1.0f;
    m_contacts = [&](CCharacterBase& object) {
        if (&object == m_enemy && object.Position()[1] > 2.0f) Wall(object, &fence, 0, -1);
    };
    // A knock at 0.5 along +y reaches the fence, which appears above y 2. The knock ends on that
    // tick, and the enemy is put back at y 2.
    m_enemy->PostCollision();
    EXPECT_EQ(m_enemy->m_knockSpeed, 0.0f);
    EXPECT_EQ(m_enemy->Position()[1], 2.0f);
}

// Over ticks 1 to 10 the heading stays at 100 while the facing swings 20° either way: 95 → 115 →
// 95 → 115.
TEST_F(Characters, TheEnemyPicksItsFirstNewHeadingOnTheEleventhTickAndSwingsAroundIt) {
    m_world.m_random.seed(7);
    m_enemy->m_wanderHeading = 100.0f;
    m_enemy->SetAngles(0, 0, 95.0f);
    std::vector<float> rotations;
    for (int tick = 1; tick <= 10; ++tick) {
        m_enemy->PostCollision();
        rotations.push_back(m_enemy->Angles()[2]);
        EXPECT_EQ(m_enemy->m_wanderHeading, 100.0f) << tick;
    }
    EXPECT_EQ(rotations[0], 115.0f);
    EXPECT_EQ(rotations[1], 95.0f);
    EXPECT_EQ(rotations[2], 115.0f);
    // The expected heading is the first draw of an mt19937 seeded with 7, taken modulo 360. The
    // world's generator is seeded again just before the eleventh tick, so draws made during the
    // first ten ticks do not change the result.
    std::mt19937 reference(7);  // the world's generator, seeded alike
    float expected = static_cast<float>(reference() % 360);
    m_world.m_random.seed(7);
    m_enemy->PostCollision();
    EXPECT_EQ(m_enemy->m_wanderHeading, expected);
}

TEST_F(Characters, TheEnemyAtAFenceTurnsOnceAndIsPushedOff) {
    CCharacterBase fence;
    fence.m_name.Assign(u"SAKU");
    m_enemy->PlaceAt(0, 0, 0);
    m_enemy->m_wanderHeading = 0.0f;
    // With heading 0 and facing 20, the enemy walks toward +x, into the wall set up below.
    m_enemy->SetAngles(0, 0, 20.0f);  // turns to 0 and walks to +x
    int contacts = 0;
    m_contacts = [&](CCharacterBase& object) {
        Floor(object, -0.4f);
        if (&object == m_enemy && contacts > 0) {
            --contacts;
            Wall(object, &fence, -1, 0);
        }
    };
    // The script counts down once per contact, so the wall is present for exactly three collision
    // calls.
    contacts = 3;  // three ticks in contact
    m_enemy->PostCollision();
    // The first contact turns the enemy to 180 and pushes it off by 0.1. The second contact leaves
    // the heading at 180 and pushes it again, to −0.2.
    EXPECT_NEAR(m_enemy->Angles()[2], 180.0f, 1e-4);
    EXPECT_NEAR(m_enemy->Position()[0], -0.1f, 1e-6);
    EXPECT_EQ(m_enemy->m_wanderHeading, 180.0f);
    m_enemy->PostCollision();  // still in contact: no second turn, pushed again
    EXPECT_EQ(m_enemy->m_wanderHeading, 180.0f);
    EXPECT_NEAR(m_enemy->Position()[0], -0.2f, 1e-5);
}

// The enemy starts at z −3 under a floor at 1, and one PostCollision is enough to put it at z 0.4.
TEST_F(Characters, TheEnemyNeverSinksBelowItsFloorContact) {
    m_contacts = [](CCharacterBase& object) { Floor(object, 1.0f); };
    m_enemy->PlaceAt(0, 0, -3.0f);
    m_enemy->PostCollision();
    EXPECT_NEAR(m_enemy->Position()[2], 0.4f, 1e-6);
}

}  // namespace
