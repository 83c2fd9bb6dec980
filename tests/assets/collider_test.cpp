/*
 * Tests that ReadColliderFile fills a CColliderSet with one CCollider per complete block of
 * colliders.cdr. BuildRecords then turns each collider's float arrays, polygons and weight rows
 * into CColliderVertex records, and MakeInstanceOf creates a copy that shares that geometry.
 * Points, m_meshVertices and m_worldMeshVertices are only checked after BuildRecords has run. The
 * instance test destroys the copy before reading the source again, which shows that the source's
 * arrays outlive it.
 */
#include "assets/CColliderSet.h"
#include "assets/ColliderFileReader.h"

#include "AssetTestFiles.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace assets;

namespace {

using ::testing::ElementsAre;

// Callers index only below a collider count they have already asserted.
CCollider* ColliderAt(const CColliderSet& set, int64_t i) { return set.m_colliders->PointerAt<CCollider>(i); }

// These copy a record's three position or normal floats into a vector so gmock matchers can
// compare them.
std::vector<float> Position(const CColliderVertex& vertex) { return {vertex.m_position, vertex.m_position + 3}; }
std::vector<float> Normal(const CColliderVertex& vertex) { return {vertex.m_normal, vertex.m_normal + 3}; }

// The stored bone indices carry this offset: a record bound to bone 1 holds 1 + B in m_boneIndex,
// while an unused or unresolved pair holds 0.
constexpr float B = 0.00001f;

TEST(ReadColliderFile, CollidersOfEveryKind) {
    CColliderSet set;
    ASSERT_TRUE(ReadColliderFile(&set, FixturePath("colliders.cdr")));
    EXPECT_EQ(set.m_name.View(), u"fence");
    ASSERT_EQ(set.m_colliders->m_count, 6);  // the collider cut off by the end of the file is not added

    // Expected id, type, radius and corner count of each collider, in file order.
    struct Case {
        const char16_t* id;
        int32_t type;
        float radius;
        int32_t cornerCount;
    };
    const Case cases[] = {
        {u"head", COLLIDER_TYPE_SPHERE, 0.5f, 0},
        {u"body", COLLIDER_TYPE_CAPSULE, 0.25f, 0},  // "[R] 0.25" counts, "RADIUS 9" is skipped
        {u"lowercase_type", COLLIDER_TYPE_NONE, 0.0f, 0},
        {u"floor", COLLIDER_TYPE_MESH, 0.0f, 9},
        {u"no_float_array", COLLIDER_TYPE_BOX, 1.0f, 0},
        {u"pair_points", COLLIDER_TYPE_RECT, 0.0f, 0},
    };
    // The count was asserted to be 6 above, matching the six cases. No collider read straight from
    // a file is marked shared.
    for (int64_t i = 0; i < set.m_colliders->m_count; ++i) {
        SCOPED_TRACE(i);
        const CCollider* collider = ColliderAt(set, i);
        EXPECT_EQ(collider->m_id.View(), cases[i].id);
        EXPECT_EQ(collider->m_type, cases[i].type);
        EXPECT_EQ(collider->m_radius, cases[i].radius);
        EXPECT_EQ(collider->m_cornerCount, cases[i].cornerCount);
        EXPECT_EQ(collider->m_isShared, 0);
    }
    // The capsule keeps all three listed vertices and both weight rows, even though only two
    // points shape it.
    const CCollider* body = ColliderAt(set, 1);
    EXPECT_EQ(body->m_vertexCount, 3);
    EXPECT_EQ(body->m_bindShapeMatrix[14], 2.0f);
    EXPECT_EQ(body->m_weightCount, 2);
    // The mesh keeps two float arrays and two polygons; its four weight rows are what the corner
    // records draw their bone pairs from.
    const CCollider* floor = ColliderAt(set, 3);
    EXPECT_EQ(floor->m_floatArrays->m_count, 2);
    EXPECT_EQ(floor->m_polygons->m_count, 2);
    EXPECT_EQ(floor->m_weightCount, 4);
}

TEST(CColliderSet, BuildRecordsOfPrimitives) {
    CColliderSet set;
    ASSERT_TRUE(ReadColliderFile(&set, FixturePath("colliders.cdr")));
    set.BuildRecords();
    // True here because the set contains colliders without polygons.
    EXPECT_TRUE(set.NeedsShapeBuffer());

    const CCollider* head = ColliderAt(set, 0);
    EXPECT_THAT(Position(head->m_points[0]), ElementsAre(0.0f, 1.5f, 0.0f));
    EXPECT_THAT(Position(head->m_points[1]), ElementsAre(0.0f, 0.0f, 0.0f));  // the array has one tuple
    // Primitives get no per-corner record array; only a collider with corners does.
    EXPECT_EQ(head->m_meshVertices, nullptr);

    // Three points listed: the first two define the capsule; bone pairs from weights rows 0 and 1.
    const CCollider* body = ColliderAt(set, 1);
    EXPECT_THAT(Position(body->m_points[0]), ElementsAre(0.0f, 0.0f, 0.0f));
    EXPECT_THAT(Position(body->m_points[1]), ElementsAre(0.0f, 0.0f, 1.0f));
    EXPECT_THAT(Normal(body->m_points[1]), ElementsAre(0.0f, 0.0f, 0.0f));
    // Point i takes the first pair of weight row i: row 0 gives bone 1 and row 1 gives bone 2,
    // with weight 1.
    EXPECT_EQ(body->m_points[0].m_bones[0].m_boneIndex, 1 + B);
    EXPECT_EQ(body->m_points[1].m_bones[0].m_boneIndex, 2 + B);
    EXPECT_EQ(body->m_points[1].m_bones[0].m_weight, 1.0f);

    const CCollider* box = ColliderAt(set, 4);  // no float array: points at the origin
    EXPECT_THAT(Position(box->m_points[0]), ElementsAre(0.0f, 0.0f, 0.0f));
    const CCollider* rect = ColliderAt(set, 5);  // pairs, not triples: z stays 0
    EXPECT_THAT(Position(rect->m_points[0]), ElementsAre(1.0f, 2.0f, 0.0f));
    EXPECT_THAT(Position(rect->m_points[1]), ElementsAre(3.0f, 4.0f, 0.0f));
}

TEST(CColliderSet, BuildRecordsOfAMeshBlockAfterBlock) {
    CColliderSet set;
    ASSERT_TRUE(ReadColliderFile(&set, FixturePath("colliders.cdr")));
    set.BuildRecords();
    const CCollider* floor = ColliderAt(set, 3);
    ASSERT_EQ(floor->m_cornerCount, 9);
    ASSERT_NE(floor->m_meshVertices, nullptr);
    ASSERT_NE(floor->m_worldMeshVertices, nullptr);
    const CColliderPolygon* first = floor->m_polygons->PointerAt<CColliderPolygon>(0);
    const CColliderPolygon* second = floor->m_polygons->PointerAt<CColliderPolygon>(1);
    // Records are laid out block after block: the first polygon's 3 corners are records 0-2 and
    // the second's 6 are records 3-8, which makes the 9 corners.
    EXPECT_EQ(first->m_recordCount, 3);
    EXPECT_EQ(second->m_recordCount, 6);
    // The record is 88 bytes, so the blocks' buffers are 3 * 88 = 264 and 6 * 88 = 528 bytes; any
    // change to CColliderVertex changes both.
    EXPECT_EQ(first->m_recordCount * sizeof(CColliderVertex), 264u);  // the blocks' vertex buffer sizes
    EXPECT_EQ(second->m_recordCount * sizeof(CColliderVertex), 528u);

    struct Case {
        std::vector<float> position;
        std::vector<float> normal;
        CBoneWeight firstPair;
    };
    // Each corner index selects a position tuple and a weight row; the normal comes from the
    // block's normal source. An index outside both arrays yields an all-zero record rather than a
    // read past the end.
    const Case records[] = {
        {{0, 0, 0}, {0, 0, 1}, {1 + B, 1}},  // first block: indices 0 1 2
        {{1, 0, 0}, {0, 0, 1}, {1 + B, 1}},
        {{1, 1, 0}, {0, 0, 1}, {2 + B, 1}},
        {{0, 0, 0}, {0, 0, 0}, {1 + B, 1}},  // second block: its normal source is missing
        {{1, 1, 0}, {0, 0, 0}, {2 + B, 1}},
        {{0, 1, 0}, {0, 0, 0}, {2 + B, 1}},
        {{0, 1, 0}, {0, 0, 0}, {2 + B, 1}},
        {{0, 0, 0}, {0, 0, 0}, {0, 0}},  // index 99: outside the positions and the weights
        {{0, 0, 0}, {0, 0, 0}, {0, 0}},  // index -1
    };
    // Every record's second bone pair has index 0.
    for (int i = 0; i < 9; ++i) {
        SCOPED_TRACE(i);
        const CColliderVertex& record = floor->m_meshVertices[i];
        EXPECT_EQ(Position(record), records[i].position);
        EXPECT_EQ(Normal(record), records[i].normal);
        EXPECT_EQ(record.m_bones[0].m_boneIndex, records[i].firstPair.m_boneIndex);
        EXPECT_EQ(record.m_bones[0].m_weight, records[i].firstPair.m_weight);
        EXPECT_EQ(record.m_bones[1].m_boneIndex, 0.0f);
    }
}

// An empty set needs no shape buffer. A collider with a polygon does not turn it on; only adding a
// collider without polygons does.
TEST(CColliderSet, OnlyPrimitivesNeedTheShapeBuffer) {
    CColliderSet set;
    EXPECT_FALSE(set.NeedsShapeBuffer());
    CCollider* mesh = new CCollider();
    mesh->m_polygons->AppendPointer(new CColliderPolygon());
    set.m_colliders->AppendPointer(mesh);
    EXPECT_FALSE(set.NeedsShapeBuffer());
    // A default CCollider has no polygons, so it counts as a primitive.
    set.m_colliders->AppendPointer(new CCollider());
    EXPECT_TRUE(set.NeedsShapeBuffer());
}

// An instance shares the source's geometry and owns only its world-space
// records; destroying it leaves the source whole (AddressSanitizer and the
// checks below would see a double free or a freed record).
TEST(CColliderSet, InstancesShareGeometry) {
    CColliderSet source;
    ASSERT_TRUE(ReadColliderFile(&source, FixturePath("colliders.cdr")));
    source.BuildRecords();
    source.m_boundsRadius = 3.0f;
    source.m_boundsCenter[2] = 1.0f;
    auto* owner = reinterpret_cast<CRenderModel*>(&source);  // any address; never dereferenced here

    auto instance = std::make_unique<CColliderSet>();
    // This copies the name, owner and bounds, and gives each collider the source's array pointers
    // with m_isShared set to 1.
    instance->MakeInstanceOf(source, owner);
    EXPECT_EQ(instance->m_name.View(), u"fence");
    EXPECT_EQ(instance->m_owner, owner);
    EXPECT_EQ(instance->m_boundsRadius, 3.0f);
    EXPECT_EQ(instance->m_boundsCenter[2], 1.0f);
    ASSERT_EQ(instance->m_colliders->m_count, source.m_colliders->m_count);
    for (int64_t i = 0; i < source.m_colliders->m_count; ++i) {
        SCOPED_TRACE(i);
        const CCollider* original = ColliderAt(source, i);
        const CCollider* shared = ColliderAt(*instance, i);
        EXPECT_EQ(shared->m_isShared, 1);
        EXPECT_EQ(shared->m_id.View(), original->m_id.View());
        EXPECT_EQ(shared->m_type, original->m_type);
        EXPECT_EQ(shared->m_radius, original->m_radius);
        // Pointer equality shows that these arrays are shared, not duplicated.
        EXPECT_EQ(shared->m_meshVertices, original->m_meshVertices);
        EXPECT_EQ(shared->m_floatArrays, original->m_floatArrays);
        EXPECT_EQ(shared->m_polygons, original->m_polygons);
        EXPECT_EQ(shared->m_weights, original->m_weights);
        EXPECT_EQ(shared->m_cornerCount, original->m_cornerCount);
        EXPECT_EQ(Position(shared->m_points[0]), Position(original->m_points[0]));
        // Only colliders with corners have world records, and each instance holds its own set,
        // separate from the source's.
        if (original->m_cornerCount > 0) {
            EXPECT_NE(shared->m_worldMeshVertices, original->m_worldMeshVertices);
        }
    }
    // The instance is destroyed before the source's floor is read, so any shared array freed with
    // the instance would show up in the reads below.
    instance.reset();

    const CCollider* floor = ColliderAt(source, 3);
    EXPECT_EQ(floor->m_polygons->m_count, 2);
    EXPECT_THAT(Position(floor->m_meshVertices[2]), ElementsAre(1.0f, 1.0f, 0.0f));
    EXPECT_EQ(floor->m_floatArrays->PointerAt<CFloatArray>(0)->m_values->m_count, 4);
    // Row 3 starts at 3 * BONE_PAIRS_PER_ROW in the flat weight array; its first pair names bone
    // 2.
    EXPECT_EQ(floor->m_weights[3 * BONE_PAIRS_PER_ROW].m_boneIndex, 2 + B);
}

}  // namespace
