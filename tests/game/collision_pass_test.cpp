// The collision test of one character against the registry and the pass of
// the tick: which objects take part, floor and wall contacts kept by best
// value, and no contact from a pose or placement that is not finite.
#include "game/CollisionPass.h"

#include "game/ColliderUpdate.h"

#include "CollisionBuilders.h"
#include "VectorAssertions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using namespace collision_test;

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

// "A": a character with a sphere of radius 1 at its origin, at (0, 0, 0).
class CollisionTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_a = AddObject(m_registry, true, u"A", {0, 0, 0});
        AddSphere(Colliders(m_a), {0, 0, 0}, 1);
    }
    CCharacterBase* AddSphereObject(bool character, std::u16string_view name, CVector3 position, float radius = 1) {
        CCharacterBase* object = AddObject(m_registry, character, name, position);
        AddSphere(Colliders(object), {0, 0, 0}, radius);
        return object;
    }
    void Pass() {
        PoseAndMoveColliders(m_registry);
        RunCollisionPass(m_registry);
    }

    CModelRegistry m_registry{nullptr};
    CCharacterBase* m_a = nullptr;
};

TEST_F(CollisionTest, SpheresSideBySideMakeAWallContact) {
    CCharacterBase* b = AddSphereObject(false, u"B", {1.5f, 0, 0});
    Pass();
    EXPECT_EQ(m_a->m_onWall, 1);
    EXPECT_EQ(m_a->m_onFloor, 0);
    EXPECT_EQ(m_a->m_wallObject, b);
    EXPECT_EQ(m_a->m_floorObject, nullptr);
    EXPECT_FLOAT_EQ(m_a->m_wallDepth, 0.5f);
    ExpectVector(m_a->m_wallPoint, {1.0f, 0, 0});
    ExpectVector(m_a->m_wallNormal, {-1, 0, 0});
    EXPECT_EQ(m_a->m_wallNormal[3], 1.0f);
}

TEST_F(CollisionTest, StackedSpheresMakeAFloorContact) {
    CCharacterBase* b = AddSphereObject(false, u"B", {0, 0, -1.5f});
    Pass();
    EXPECT_EQ(m_a->m_onFloor, 1);
    EXPECT_EQ(m_a->m_onWall, 0);
    EXPECT_EQ(m_a->m_floorObject, b);
    EXPECT_FLOAT_EQ(m_a->m_floorDepth, 0.5f);
    ExpectVector(m_a->m_floorPoint, {0, 0, -1.0f});
    ExpectVector(m_a->m_floorNormal, {0, 0, 1});
}

// Normals between 0.5 and 0.7 in z count as both; 0.5 exactly only as a wall.
struct SlopeCase {
    const char* name;
    float normalX, normalZ;
    bool floor, wall;
};

class Slopes : public CollisionTest, public ::testing::WithParamInterface<SlopeCase> {};

TEST_P(Slopes, ClassifyFloorAndWallByTheNormalsHeight) {
    const SlopeCase& c = GetParam();
    // A large triangle through the origin, perpendicular to its normal; A's
    // sphere centre 0.1 off the plane on the normal's side.
    const CVector3 n{c.normalX, 0, c.normalZ};
    const CVector3 across{0, 1, 0};
    const CVector3 down{c.normalZ, 0, -c.normalX};  // in the plane
    auto at = [&](float s, float t) { return CVector3{down.x * s + across.x * t, across.y * t, down.z * s + across.z * t}; };
    CCharacterBase* slope = AddObject(m_registry, false, u"SLOPE", {0, 0, 0});
    AddMesh(Colliders(slope), {at(-5, -5), at(5, -5), at(0, 5)}, {n});
    m_a->m_currentRenderModel->m_position[0] = 0.1f * n.x;
    m_a->m_currentRenderModel->m_position[2] = 0.1f * n.z;
    Pass();
    EXPECT_EQ(m_a->m_onFloor, c.floor ? 1 : 0);
    EXPECT_EQ(m_a->m_onWall, c.wall ? 1 : 0);
    if (c.floor) {
        EXPECT_NEAR(m_a->m_floorNormal[2], c.normalZ, 1e-6f);
    }
    if (c.wall) {
        EXPECT_NEAR(m_a->m_wallNormal[2], c.normalZ, 1e-6f);
    }
}

INSTANTIATE_TEST_SUITE_P(NormalHeights, Slopes,
                         ::testing::Values(SlopeCase{"flat", 0, 1, true, false},
                                           SlopeCase{"steep_0_6", 0.8f, 0.6f, true, true},
                                           // 0.8660254^2 + 0.5^2 is 1 in single precision: z is exactly 0.5
                                           SlopeCase{"sixty_degrees", 0.8660254f, 0.5f, false, true},
                                           SlopeCase{"upright", 1, 0, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Every hit competes by value: the largest wins, separately for floor and wall.
TEST_F(CollisionTest, KeepsTheLargestValuePerKind) {
    // Sphere-sphere values are rA / (rA + rB): 0.5 against radius 1, 0.25 against radius 3.
    AddSphereObject(false, u"SMALL", {1.5f, 0, 0}, 1);
    CCharacterBase* big = AddSphereObject(false, u"BIG", {-3.5f, 0, 0}, 3);
    CCharacterBase* floor = AddSphereObject(false, u"FLOOR", {0, 0, -3.5f}, 3);
    Pass();
    EXPECT_EQ(m_a->m_onWall, 1);
    EXPECT_FLOAT_EQ(m_a->m_wallDepth, 0.5f);
    EXPECT_NE(m_a->m_wallObject, big);
    EXPECT_EQ(m_a->m_floorObject, floor);
    EXPECT_FLOAT_EQ(m_a->m_floorDepth, 0.25f);
}

// Who is seen: not the character's namesakes, not the inactive, not objects
// without colliders; box and rect colliders only widen the bounds.
TEST_F(CollisionTest, SkipsNamesakesInactiveObjectsAndBoxes) {
    AddSphereObject(true, u"A", {1.5f, 0, 0});  // another object with the tested name
    CCharacterBase* inactive = AddSphereObject(true, u"IDLE", {-1.5f, 0, 0});
    inactive->m_isActive = 0;
    CCharacterBase* bare = AddObject(m_registry, false, u"BARE", {0, 1.5f, 0});
    bare->m_currentColliders = nullptr;
    CCharacterBase* boxes = AddObject(m_registry, false, u"BOXES", {0, -1.5f, 0});
    AddPrimitive(Colliders(boxes), COLLIDER_TYPE_BOX, {{0, 0, 0}}, 1);
    AddPrimitive(Colliders(boxes), COLLIDER_TYPE_RECT, {{0, 0, 0}, {0, 0, 1}}, 1);
    Pass();
    EXPECT_EQ(m_a->m_onWall, 0);
    EXPECT_EQ(m_a->m_onFloor, 0);
    EXPECT_EQ(m_a->m_wallObject, nullptr);
    EXPECT_LT(Colliders(boxes).m_boundsMin[1], -2.4f);  // the box counts in the bounds

    // Once active, the idle character is seen, and (as a character) tested.
    inactive->m_isActive = 1;
    Pass();
    EXPECT_EQ(m_a->m_wallObject, inactive);
    EXPECT_EQ(inactive->m_wallObject, m_a);
}

// The pass clears every object's flags and tests only active characters;
// scenery is never tested.
TEST_F(CollisionTest, PassTestsOnlyActiveCharacters) {
    CCharacterBase* field = AddSphereObject(false, u"FIELD", {0, 0, -1.5f});
    field->m_onFloor = field->m_onWall = 1;
    m_a->m_isActive = 0;
    m_a->m_onFloor = 1;
    m_a->m_floorDepth = 7;
    Pass();
    EXPECT_EQ(field->m_onFloor, 0);
    EXPECT_EQ(field->m_onWall, 0);
    EXPECT_EQ(field->m_floorObject, nullptr);
    EXPECT_EQ(m_a->m_onFloor, 0);
    EXPECT_EQ(m_a->m_floorDepth, 7);  // not tested: the rest of the fields stay
}

// Bounding spheres that do not overlap reject the pair before the pair
// tests, which for two capsules would otherwise hit at any distance.
TEST_F(CollisionTest, BoundingSpheresRejectDistantCapsules) {
    CCharacterBase* a = AddObject(m_registry, true, u"ROD", {0, 0, 3});
    AddCapsule(Colliders(a), {-1, 0, 0}, {1, 0, 0}, 0.1f);
    CCharacterBase* b = AddObject(m_registry, false, u"BAR", {0, 0, 0});
    AddCapsule(Colliders(b), {0, -1, 0}, {0, 1, 0}, 0.1f);
    Pass();
    EXPECT_EQ(a->m_onFloor, 0);

    a->m_currentRenderModel->m_position[2] = 1.5f;
    Pass();
    EXPECT_EQ(a->m_onFloor, 1);
    EXPECT_EQ(a->m_floorObject, b);
    EXPECT_FLOAT_EQ(a->m_floorDepth, 1.5f);
}

TEST_F(CollisionTest, CharacterWithoutCollidersKeepsItsContactFields) {
    AddSphereObject(false, u"B", {1.5f, 0, 0});
    m_a->m_currentColliders = nullptr;
    m_a->m_wallDepth = 3;
    m_a->m_onFloor = 1;
    RunCollisionTest(m_a, m_registry);
    EXPECT_EQ(m_a->m_wallDepth, 3);
    EXPECT_EQ(m_a->m_onFloor, 1);
}

// A NaN placement of either side gives no contact, and nothing NaN lands in
// the character.
TEST_F(CollisionTest, NoContactFromAPlacementThatIsNotFinite) {
    CCharacterBase* b = AddSphereObject(false, u"B", {1.5f, 0, 0});
    b->m_currentRenderModel->m_position[2] = NaN;
    Pass();
    EXPECT_EQ(m_a->m_onWall, 0);

    b->m_currentRenderModel->m_position[2] = 0;
    m_a->m_currentRenderModel->m_position[0] = NaN;
    Pass();
    EXPECT_EQ(m_a->m_onWall, 0);
    EXPECT_EQ(m_a->m_onFloor, 0);
    for (float f : {m_a->m_wallDepth, m_a->m_floorDepth, m_a->m_wallPoint[0], m_a->m_wallNormal[0], m_a->m_floorPoint[2]})
        EXPECT_TRUE(std::isfinite(f));

    m_a->m_currentRenderModel->m_position[0] = 0;
    Pass();
    EXPECT_EQ(m_a->m_wallObject, b);
}

// Triangles are tested for complete triples only; a mesh of one and a half
// triangles behaves as its first.
TEST_F(CollisionTest, MeshUsesCompleteTrianglesOnly) {
    CCharacterBase* floor = AddObject(m_registry, false, u"FLOOR", {0, 0, -0.5f});
    CCollider* mesh = AddMesh(Colliders(floor), {{-5, -5, 0}, {5, -5, 0}, {0, 5, 0}, {-9, -9, 0}, {9, -9, 0}}, {{0, 0, 1}, {0, 0, 1}});
    ASSERT_EQ(mesh->m_cornerCount, 5);
    Pass();
    EXPECT_EQ(m_a->m_floorObject, floor);
    EXPECT_FLOAT_EQ(m_a->m_floorDepth, 0.5f);
    ExpectVector(m_a->m_floorPoint, {0, 0, 0.5f});
}

// A point over the edge two triangles share, or over a corner of several,
// stands on the mesh like any other.
TEST_F(CollisionTest, SharedEdgesAndCornersCarryTheCharacter) {
    CCharacterBase* floor = AddObject(m_registry, false, u"FLOOR", {0, 0, -0.5f});
    AddGrid(Colliders(floor), -2, -2, 2, 2, 0, 2, 2);
    for (CVector3 at : {CVector3{0, 0, 0}, CVector3{1, 1, 0}, CVector3{0.5f, 0, 0}, CVector3{0.3f, 0.7f, 0}}) {
        m_a->m_currentRenderModel->m_position[0] = at.x;
        m_a->m_currentRenderModel->m_position[1] = at.y;
        Pass();
        EXPECT_EQ(m_a->m_floorObject, floor) << at.x << ", " << at.y;
        EXPECT_FLOAT_EQ(m_a->m_floorDepth, 0.5f);
    }
}

// Under a large character a mesh can leave more triangles in the filter than
// the test lists at once; the rest are still tested. The deepest triangle
// (largest value) comes last, after a grid of 4232 triangles.
TEST_F(CollisionTest, EveryTriangleOfALargeMeshIsTested) {
    std::vector<CVector3> corners;
    std::vector<CVector3> normals;
    constexpr int CELLS = 46;
    for (int i = 0; i < CELLS; ++i)
        for (int j = 0; j < CELLS; ++j) {
            const float x0 = -0.9f + 1.8f * i / CELLS, x1 = -0.9f + 1.8f * (i + 1) / CELLS;
            const float y0 = -0.9f + 1.8f * j / CELLS, y1 = -0.9f + 1.8f * (j + 1) / CELLS;
            corners.insert(corners.end(), {{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y0, 0}, {x1, y1, 0}, {x0, y1, 0}});
            normals.insert(normals.end(), {{0, 0, 1}, {0, 0, 1}});
        }
    corners.insert(corners.end(), {{-1, -1, -0.4f}, {1, -1, -0.4f}, {0, 1, -0.4f}});
    normals.push_back({0, 0, 1});
    CCharacterBase* floor = AddObject(m_registry, false, u"FLOOR", {0, 0, -0.5f});
    AddMesh(Colliders(floor), corners, normals);
    AddCapsule(Colliders(m_a), {0, 0, 0}, {0, 0, 1}, 0.1f);  // a second collider reads the same mesh again
    Pass();
    EXPECT_EQ(m_a->m_floorObject, floor);
    EXPECT_NEAR(m_a->m_floorDepth, 0.9f, 1e-5f);
}

}  // namespace
