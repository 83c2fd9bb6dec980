// The collider sets' GPU half on the device: block buffers, constant and
// shape buffers with their slots, instances, and the slots given back.
#include "GpuTestFixture.h"

#include "assets/CColliderSet.h"
#include "assets/ColliderFileReader.h"
#include "render/ColliderGpu.h"

#include <string>

namespace {

std::u16string FixturePath(const std::string& name) {
    std::string path = std::string(QR_TEST_DATA_DIR) + "/assets/" + name;
    return std::u16string(path.begin(), path.end());
}

}  // namespace

TEST_F(CGpuTest, ColliderSetsGetBlockBuffersAndSlotsAndGiveTheSlotsBack) {
    CRenderer& r = StartRenderer();
    ASSERT_TRUE(r.HasDevice());
    CColliderSet source;
    ASSERT_TRUE(assets::ReadColliderFile(&source, FixturePath("colliders.cdr")));
    source.BuildRecords();
    ASSERT_TRUE(BuildColliderGpu(r, source));

    // The mesh collider "floor" has blocks of 3 and 6 corners: 264 and 528 bytes.
    const CCollider* floor = nullptr;
    for (int64_t c = 0; c < source.m_colliders->m_count; ++c) {
        const CCollider* collider = source.m_colliders->PointerAt<CCollider>(c);
        if (collider->m_id.Equals(u"floor")) floor = collider;
    }
    ASSERT_NE(floor, nullptr);
    ASSERT_EQ(floor->m_polygons->m_count, 2);
    const CColliderPolygon* first = floor->m_polygons->PointerAt<CColliderPolygon>(0);
    const CColliderPolygon* second = floor->m_polygons->PointerAt<CColliderPolygon>(1);
    ASSERT_NE(first->m_vertexBuffer, nullptr);
    ASSERT_NE(second->m_vertexBuffer, nullptr);
    EXPECT_EQ(first->m_vertexBuffer->Size(), 264u);
    EXPECT_EQ(second->m_vertexBuffer->Size(), 528u);
    EXPECT_EQ(second->m_vertexBufferView.m_size, 528u);
    EXPECT_EQ(second->m_vertexBufferView.m_stride, 88u);
    EXPECT_EQ(std::memcmp(second->m_vertexBuffer->Mapped(), floor->m_meshVertices + 3, 528), 0)
        << "the second block's records follow the first block's";

    // Slots follow the renderer's six: the constant buffer, then the shape
    // buffer (the file has primitive colliders).
    ASSERT_NE(source.m_constantBuffer, nullptr);
    EXPECT_EQ(source.m_constantBuffer->Size(), 256u);
    EXPECT_EQ(source.m_constantBufferSlot, 6u);
    ASSERT_NE(source.m_shapeBuffer, nullptr);
    EXPECT_EQ(source.m_shapeBuffer->Size(), 12288u);
    EXPECT_EQ(source.m_shapeBufferSlot, 7u);

    // An instance has buffers and slots of its own, and no block buffers.
    CColliderSet instance;
    instance.MakeInstanceOf(source, nullptr);
    ASSERT_TRUE(BuildColliderGpu(r, instance));
    EXPECT_EQ(instance.m_constantBufferSlot, 8u);
    EXPECT_EQ(instance.m_shapeBufferSlot, 9u);
    ReleaseColliderGpu(instance);
    EXPECT_EQ(instance.m_constantBuffer, nullptr);
    EXPECT_FALSE(r.m_descriptors->IsUsed(8));
    EXPECT_FALSE(r.m_descriptors->IsUsed(9));
    EXPECT_NE(first->m_vertexBuffer, nullptr) << "the source keeps its blocks";
    EXPECT_TRUE(r.m_descriptors->IsUsed(6));

    ReleaseColliderGpu(source);
    EXPECT_EQ(first->m_vertexBuffer, nullptr);
    EXPECT_EQ(source.m_shapeBuffer, nullptr);
    EXPECT_FALSE(r.m_descriptors->IsUsed(6));
    EXPECT_FALSE(r.m_descriptors->IsUsed(7));
    std::uint64_t next = 0;
    ASSERT_TRUE(r.m_descriptors->Allocate(&next));
    EXPECT_EQ(next, 6u) << "freed slots are handed out again, lowest first";
}
