// The collider update: world shapes from the owner's placement, pose and
// bind-shape matrix, the skinning rule, the bounds with the collision scale,
// and bounds that the collision test must not use.
#include "game/ColliderUpdate.h"

#include "CollisionBuilders.h"
#include "RenderTestModels.h"
#include "VectorAssertions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

using namespace collision_test;

// These values make a placement, a collision scale, an angle, a mesh corner or a bone index
// non-finite in the tests below.
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float INF = std::numeric_limits<float>::infinity();

// A set owned by a model placed at (10, 20, 30) with collision scale 2.
class ColliderUpdate : public ::testing::Test {
protected:
    // The model sits at (10, 20, 30), and `m_scale[3]` is the collision scale of 2. `m_owner` is
    // what UpdateColliderSet reads the placement from.
    void SetUp() override {
        m_model.m_position[0] = 10;
        m_model.m_position[1] = 20;
        m_model.m_position[2] = 30;
        m_model.m_scale[3] = 2;
        m_set.m_owner = &m_model;
    }
    // Posing comes before the collider update, which reads the posed model. A failing update stops
    // this helper, not the whole test.
    void Update() {
        m_model.UpdatePose();
        ASSERT_TRUE(UpdateColliderSet(&m_set));
    }

    CRenderModel m_model;
    CColliderSet m_set;
};

struct BoundsCase {
    const char* name;
    int32_t type;
    // Primitives use one or two defining points. A mesh case lists one triangle, which gets a
    // single up normal.
    std::vector<CVector3> points;  // a mesh's triangle corners, else the defining points
    float radius;
    CVector3 min, max;
};

// Lets gtest name a failing case by its `name` field.
void PrintTo(const BoundsCase& c, std::ostream* os) { *os << c.name; }

class ColliderBounds : public ColliderUpdate, public ::testing::WithParamInterface<BoundsCase> {};

// Besides the corners, the centre must be the midpoint of the box and the radius half of its
// diagonal.
TEST_P(ColliderBounds, CoverEachShapeWithItsScaledRadius) {
    const BoundsCase& c = GetParam();
    if (c.type == COLLIDER_TYPE_MESH)
        AddMesh(m_set, c.points, {{0, 0, 1}});
    else
        AddPrimitive(m_set, c.type, c.points, c.radius);
    Update();
    ASSERT_TRUE(BoundsAreUsable(m_set));
    ExpectVector(m_set.m_boundsMin, c.min);
    ExpectVector(m_set.m_boundsMax, c.max);
    // For the sphere, the centre (1, 2, 3) plus the placement gives (11, 22, 33). Radius 0.5 × 2 =
    // 1 then gives a box from (10, 21, 32) to (12, 23, 34). The mesh case ignores its radius of 9
    // and keeps its flat z of 30.
    ExpectVector(m_set.m_boundsCenter, {(c.min.x + c.max.x) / 2, (c.min.y + c.max.y) / 2, (c.min.z + c.max.z) / 2});
    const float dx = c.max.x - c.min.x, dy = c.max.y - c.min.y, dz = c.max.z - c.min.z;
    EXPECT_NEAR(m_set.m_boundsRadius, std::sqrt(dx * dx + dy * dy + dz * dz) / 2, 1e-3f);
}

// Radius 0.5 at collision scale 2 reaches 1 on every axis.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ColliderBounds,
    ::testing::Values(BoundsCase{"sphere", COLLIDER_TYPE_SPHERE, {{1, 2, 3}}, 0.5f, {10, 21, 32}, {12, 23, 34}},
                      BoundsCase{"box", COLLIDER_TYPE_BOX, {{1, 2, 3}}, 0.5f, {10, 21, 32}, {12, 23, 34}},
                      BoundsCase{"capsule", COLLIDER_TYPE_CAPSULE, {{0, 0, 0}, {0, 0, 2}}, 0.25f, {9.5f, 19.5f, 29.5f}, {10.5f, 20.5f, 32.5f}},
                      BoundsCase{"rect", COLLIDER_TYPE_RECT, {{0, 0, 0}, {0, 0, 2}}, 0.25f, {9.5f, 19.5f, 29.5f}, {10.5f, 20.5f, 32.5f}},
                      BoundsCase{"mesh", COLLIDER_TYPE_MESH, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, 9.0f, {10, 20, 30}, {11, 21, 30}},
                      BoundsCase{"other type", COLLIDER_TYPE_NONE, {{1, 2, 3}}, 0.5f, {1000, 1000, 1000}, {-1000, -1000, -1000}}),
    [](const auto& info) { return std::string(info.param.name == std::string("other type") ? "other" : info.param.name); });

// An empty set keeps min 1000 and max −1000 with centre (0, 0, 0). Half the diagonal of a −2000
// box is 2000 × √3 / 2 ≈ 1732.05.
TEST_F(ColliderUpdate, SetWithoutCollidersKeepsTheEmptyBox) {
    Update();
    ExpectVector(m_set.m_boundsMin, {1000, 1000, 1000});
    ExpectVector(m_set.m_boundsMax, {-1000, -1000, -1000});
    ExpectVector(m_set.m_boundsCenter, {0, 0, 0});
    EXPECT_NEAR(m_set.m_boundsRadius, 1732.05f, 0.01f);
}

// Positions go through the bind-shape matrix (file order, as the drawn mesh
// reads it) and the world matrix; normals turn with the rotation only, so
// neither the placement nor a bind-shape translation tilts them.
TEST_F(ColliderUpdate, PlacementRotatesAndMovesPositionsButOnlyRotatesNormals) {
    // For the first corner, the bind-shape translation takes (0, 1, 0) to (0, 1, 5). The 90° turn
    // about x takes that to (0, −5, 1), and the placement gives (10, 15, 31). The normal (0, 1, 0)
    // turns to (0, 0, 1).
    m_model.m_angles[0] = 90;  // about x: y goes to z
    CCollider* mesh = AddMesh(m_set, {{0, 1, 0}, {1, 1, 0}, {0, 2, 0}}, {{0, 1, 0}});
    render_test::StoreAsModelMatrix(mesh->m_bindShapeMatrix, matrix::Translation(0, 0, 5));
    CCollider* sphere = AddSphere(m_set, {0, 1, 0}, 1);
    Update();
    ExpectVector(mesh->m_worldMeshVertices[0].m_position, {10, 20 - 5, 30 + 1});
    ExpectVector(mesh->m_worldMeshVertices[1].m_position, {11, 20 - 5, 30 + 1});
    ExpectVector(mesh->m_worldMeshVertices[2].m_normal, {0, 0, 1});
    ExpectVector(sphere->m_worldPoints[0].m_position, {10, 20, 31});
}

// Posing scales positions by x, y and z; radii follow only the fourth scale.
TEST_F(ColliderUpdate, RadiiFollowOnlyTheCollisionScale) {
    // Scale 3 takes the point (1, 0, 0) to x 3 and then to x 13 after the placement. The radius
    // stays 0.5 × scale[3] = 0.5, so the bounds are 12.5 to 13.5.
    m_model.m_scale[0] = m_model.m_scale[1] = m_model.m_scale[2] = 3;
    m_model.m_scale[3] = 1;
    CCollider* sphere = AddSphere(m_set, {1, 0, 0}, 0.5f);
    Update();
    ExpectVector(sphere->m_worldPoints[0].m_position, {13, 20, 30});
    ExpectVector(m_set.m_boundsMin, {12.5f, 19.5f, 29.5f});
    ExpectVector(m_set.m_boundsMax, {13.5f, 20.5f, 30.5f});
}

// A skeleton of root and arm whose clip lifts the arm by 3; spheres at
// (1, 0, 0) weighted in different ways show which pairs skin.
class SkinnedCollider : public ::testing::TestWithParam<std::tuple<const char*, std::vector<CBoneWeight>, CVector3>> {
protected:
    // The root is bone 0 and the arm is bone 1. As the "arm" case shows, the posed arm moves a
    // point by (0, 0, 3), and the model sits at x 10.
    void SetUp() override {
        using namespace render_test;
        CBone* root = AddBone(m_data, "root", nullptr);
        CBone* arm = AddBone(m_data, "arm", root);
        StoreAsModelMatrix(arm->m_jointMatrix, matrix::Translation(1, 0, 0));
        StoreAsModelMatrix(arm->m_invBindMatrix, matrix::Translation(-1, 0, 0));
        AddTrack(m_data, *AddClip(m_data, "lift"), "arm", {0}, {matrix::Translation(1, 0, 3)});
        ASSERT_TRUE(m_model.Build(&m_data));
        m_model.CopyAnimations(&m_data);
        m_model.m_position[0] = 10;
        m_set.m_owner = &m_model;
    }

    CModelData m_data;
    CRenderModel m_model;
    CColliderSet m_set;
};

TEST_P(SkinnedCollider, FollowsThePosedBoneByTheShadersRule) {
    const auto& [name, pairs, expected] = GetParam();
    CCollider* sphere = AddPrimitive(m_set, COLLIDER_TYPE_SPHERE, {{1, 0, 0}}, 0.5f, pairs);
    m_model.UpdatePose();
    ASSERT_TRUE(UpdateColliderSet(&m_set));
    ExpectVector(sphere->m_worldPoints[0].m_position, expected);
    // The bounds follow the skinned point, so the lowest z is the point's z minus 0.5.
    EXPECT_NEAR(m_set.m_boundsMin[2], expected.z - 0.5f, 1e-5f);
}

// Bone numbers are stored as floats. Only a pair whose number is 1, such as 1.00001 or 1.9, with a
// weight of 1 moves the point. Bone 0, a weight of 1e−8, bone 2 (beyond this two-bone model), NaN
// and 5e9 leave it unskinned.
INSTANTIATE_TEST_SUITE_P(
    Pairs, SkinnedCollider,
    ::testing::Values(std::make_tuple("arm", std::vector<CBoneWeight>{{1.00001f, 1}}, CVector3{11, 0, 3}),
                      std::make_tuple("root_never_skins", std::vector<CBoneWeight>{{0.00001f, 1}}, CVector3{11, 0, 0}),
                      std::make_tuple("tiny_weight", std::vector<CBoneWeight>{{1.00001f, 1e-8f}}, CVector3{11, 0, 0}),
                      std::make_tuple("beyond_palette", std::vector<CBoneWeight>{{2.00001f, 1}}, CVector3{11, 0, 0}),
                      std::make_tuple("nan_bone", std::vector<CBoneWeight>{{NaN, 1}}, CVector3{11, 0, 0}),
                      std::make_tuple("arm_after_ignored_pairs", std::vector<CBoneWeight>{{0, 1}, {5e9f, 1}, {1.9f, 1}}, CVector3{11, 0, 3})),
    [](const auto& info) { return std::string(std::get<0>(info.param)); });

// The shaders receive the first MAX_GPU_PALETTE_BONES skinning matrices; a
// pair naming a later bone skins neither the drawn mesh nor the collider.
TEST(ColliderSkinning, NamesOnlyBonesTheShadersReceive) {
    CModelData data;
    // All bones are roots. Only the last bone inside the palette and the first bone beyond it get
    // a lift of 3.
    for (int i = 0; i < MAX_GPU_PALETTE_BONES + 2; ++i) render_test::AddBone(data, "bone" + std::to_string(i), nullptr);
    CRenderModel model;
    ASSERT_TRUE(model.Build(&data));
    const int last = MAX_GPU_PALETTE_BONES - 1;
    model.Bone(last)->m_finalMatrix = matrix::Translation(0, 0, 3);
    model.Bone(last + 1)->m_finalMatrix = matrix::Translation(0, 0, 3);
    CColliderSet set;
    set.m_owner = &model;
    CCollider* inside = AddPrimitive(set, COLLIDER_TYPE_SPHERE, {{0, 0, 0}}, 1, {{last + 0.00001f, 1}});
    CCollider* beyond = AddPrimitive(set, COLLIDER_TYPE_SPHERE, {{0, 0, 0}}, 1, {{last + 1.00001f, 1}});
    ASSERT_TRUE(UpdateColliderSet(&set));
    EXPECT_FLOAT_EQ(inside->m_worldPoints[0].m_position[2], 3);
    EXPECT_FLOAT_EQ(beyond->m_worldPoints[0].m_position[2], 0);
}

// A NaN position, an infinite collision scale or an infinite angle each make the bounds unusable,
// and restoring the value makes them usable again.
TEST_F(ColliderUpdate, PoseOrPlacementThatIsNotFiniteMakesTheBoundsUnusable) {
    AddSphere(m_set, {0, 0, 0}, 1);
    Update();
    ASSERT_TRUE(BoundsAreUsable(m_set));

    m_model.m_position[1] = NaN;
    Update();
    EXPECT_FALSE(BoundsAreUsable(m_set));

    m_model.m_position[1] = 0;
    m_model.m_scale[3] = INF;
    Update();
    EXPECT_FALSE(BoundsAreUsable(m_set));

    m_model.m_scale[3] = 1;
    m_model.m_angles[2] = INF;
    Update();
    EXPECT_FALSE(BoundsAreUsable(m_set));

    m_model.m_angles[2] = 0;
    Update();
    EXPECT_TRUE(BoundsAreUsable(m_set));

    // Without an owner the update still reports success, but the bounds it leaves are not usable.
    m_set.m_owner = nullptr;
    EXPECT_TRUE(UpdateColliderSet(&m_set));
    EXPECT_FALSE(BoundsAreUsable(m_set));
}

// A single infinite corner is enough to make the bounds unusable.
TEST_F(ColliderUpdate, MeshCornerThatIsNotFiniteMakesTheBoundsUnusable) {
    AddMesh(m_set, {{0, 0, 0}, {1, 0, 0}, {0, INF, 0}}, {{0, 0, 1}});
    Update();
    EXPECT_FALSE(BoundsAreUsable(m_set));
}

}  // namespace
