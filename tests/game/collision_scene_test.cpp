// A small scene loaded from files through the registry: a field, a fence
// section and an instance of it, and a character with a sphere at its feet
// and a capsule for its body. After the tick's collider update and collision
// pass the character stands on the field and touches the fence it is pushed
// against.
#include "game/CCharacterBase.h"
#include "game/CModelRegistry.h"
#include "game/CollisionPass.h"
#include "game/ModelLoading.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

std::u16string Fixture(const char* name) {
    return (std::filesystem::path(QR_TEST_DATA_DIR) / "game" / name).u16string();
}

class CollisionScene : public ::testing::Test {
protected:
    void SetUp() override {
        m_mabu = Load(true, "mabu.mdl", u"MABU1");
        m_field = Load(false, "field.mdl", u"FIELD");
        m_fence = Load(false, "fence.mdl", u"SAKU");
        ASSERT_TRUE(m_registry.AddFenceInstance(u"SAKU1"));
        m_fenceCopy = m_registry.FindObject(u"SAKU1");
        // The fence stands at x = 5 facing the field's centre; its copy
        // opposite at x = -5, turned round.
        ASSERT_TRUE(m_registry.SetPosition(u"SAKU", 5, 0, 0));
        ASSERT_TRUE(m_registry.SetPosition(u"SAKU1", -5, 0, 0));
        ASSERT_TRUE(m_registry.SetRotation(u"SAKU1", 0, 0, 180));
        ASSERT_TRUE(m_registry.SetScale(u"MABU1", 1, 1, 1, 1));
    }

    CCharacterBase* Load(bool character, const char* file, std::u16string_view name) {
        CCharacterBase* object = new CCharacterBase();
        EXPECT_TRUE(LoadModel(object, nullptr, Fixture(file), name, 0));
        (character ? m_registry.m_characters : m_registry.m_scenery)->PushBack(object);
        return object;
    }

    void Tick() {
        PoseAndMoveColliders(m_registry);
        RunCollisionPass(m_registry);
    }

    CModelRegistry m_registry{nullptr};
    CCharacterBase* m_mabu = nullptr;
    CCharacterBase* m_field = nullptr;
    CCharacterBase* m_fence = nullptr;
    CCharacterBase* m_fenceCopy = nullptr;
};

// The feet sphere (radius 0.5, centre 0.3 above the origin) lies 0.3 above
// the field: a floor contact of depth 0.3 whose point lies 0.3 beyond the
// centre.
TEST_F(CollisionScene, CharacterStandsOnTheField) {
    ASSERT_TRUE(m_registry.SetPosition(u"MABU1", 1, 2, 0));
    Tick();
    EXPECT_EQ(m_mabu->m_onFloor, 1);
    EXPECT_EQ(m_mabu->m_floorObject, m_field);
    EXPECT_NEAR(m_mabu->m_floorDepth, 0.3f, 1e-6f);
    EXPECT_NEAR(m_mabu->m_floorPoint[0], 1, 1e-6f);
    EXPECT_NEAR(m_mabu->m_floorPoint[1], 2, 1e-6f);
    EXPECT_NEAR(m_mabu->m_floorPoint[2], 0.6f, 1e-6f);
    EXPECT_EQ(m_mabu->m_floorNormal[2], 1.0f);
    EXPECT_EQ(m_mabu->m_onWall, 0);
}

TEST_F(CollisionScene, CharacterPushedAgainstTheFenceTouchesIt) {
    ASSERT_TRUE(m_registry.SetPosition(u"MABU1", 4.7f, 0, 0));
    Tick();
    EXPECT_EQ(m_mabu->m_onWall, 1);
    EXPECT_EQ(m_mabu->m_wallObject, m_fence);
    EXPECT_NEAR(m_mabu->m_wallDepth, 0.3f, 1e-5f);
    EXPECT_NEAR(m_mabu->m_wallNormal[0], -1, 1e-6f);
    EXPECT_NEAR(m_mabu->m_wallNormal[2], 0, 1e-6f);
    EXPECT_EQ(m_mabu->m_floorObject, m_field);  // still standing

    // Away from the fence the wall contact goes.
    ASSERT_TRUE(m_registry.SetPosition(u"MABU1", 4.0f, 0, 0));
    Tick();
    EXPECT_EQ(m_mabu->m_onWall, 0);
    EXPECT_EQ(m_mabu->m_wallObject, nullptr);
}

// The fence copy shares the fence's geometry but stands where it was placed.
TEST_F(CollisionScene, FenceCopyStopsTheCharacterWhereItStands) {
    ASSERT_TRUE(m_registry.SetPosition(u"MABU1", -4.7f, 0, 0));
    Tick();
    EXPECT_EQ(m_mabu->m_wallObject, m_fenceCopy);
    EXPECT_NEAR(m_mabu->m_wallNormal[0], 1, 1e-5f);
    EXPECT_NEAR(m_mabu->m_wallDepth, 0.3f, 1e-5f);
}

}  // namespace
