// The collider sets' GPU half on the device: block buffers, constant and
// shape buffers with their slots, instances, and the slots given back.
#include "GpuTestFixture.h"
#include "RendererProbe.h"

#include "assets/CColliderSet.h"
#include "assets/ColliderFileReader.h"
#include "render/ColliderGpu.h"

#include <cstring>
#include <memory>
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
    auto sourceGpu = std::make_unique<CColliderGpu>();
    ASSERT_TRUE(sourceGpu->Build(r, source));

    // The mesh collider "floor" has blocks of 3 and 6 corners: 264 and 528 bytes.
    const CCollider* floor = nullptr;
    int64_t floorIndex = -1;
    for (int64_t c = 0; c < source.m_colliders->m_count; ++c) {
        const CCollider* collider = source.m_colliders->PointerAt<CCollider>(c);
        if (collider->m_id.Equals(u"floor")) {
            floor = collider;
            floorIndex = c;
        }
    }
    ASSERT_NE(floor, nullptr);
    ASSERT_EQ(floor->m_polygons->m_count, 2);
    const CColliderGpu::CBlockBuffer* first = sourceGpu->FindBlock(floorIndex, 0);
    const CColliderGpu::CBlockBuffer* second = sourceGpu->FindBlock(floorIndex, 1);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->m_buffer->Size(), 264u);
    EXPECT_EQ(second->m_buffer->Size(), 528u);
    EXPECT_EQ(second->m_size, 528u);
    EXPECT_EQ(second->m_stride, 88u);
    EXPECT_EQ(std::memcmp(second->m_buffer->Mapped(), floor->m_meshVertices + 3, 528), 0)
        << "the second block's records follow the first block's";

    // Slots follow the renderer's six: the constant buffer, then the shape
    // buffer (the file has primitive colliders).
    ASSERT_FALSE(sourceGpu->m_constants.IsEmpty());
    EXPECT_EQ(sourceGpu->m_constants.Size(), 256u);
    EXPECT_EQ(sourceGpu->m_constants.Slot(), 6u);
    ASSERT_FALSE(sourceGpu->m_shapes.IsEmpty());
    EXPECT_EQ(sourceGpu->m_shapes.Size(), 12288u);
    EXPECT_EQ(sourceGpu->m_shapes.Slot(), 7u);

    // An instance has buffers and slots of its own, and no block buffers.
    CColliderSet instance;
    instance.MakeInstanceOf(source, nullptr);
    auto instanceGpu = std::make_unique<CColliderGpu>();
    ASSERT_TRUE(instanceGpu->Build(r, instance));
    EXPECT_TRUE(instanceGpu->m_blocks.empty());
    EXPECT_EQ(instanceGpu->m_constants.Slot(), 8u);
    EXPECT_EQ(instanceGpu->m_shapes.Slot(), 9u);
    instanceGpu.reset();
    EXPECT_FALSE(r.Descriptors().IsUsed(8));
    EXPECT_FALSE(r.Descriptors().IsUsed(9));
    EXPECT_NE(sourceGpu->FindBlock(floorIndex, 0), nullptr) << "the source keeps its blocks";
    EXPECT_TRUE(r.Descriptors().IsUsed(6));

    sourceGpu.reset();
    EXPECT_FALSE(r.Descriptors().IsUsed(6));
    EXPECT_FALSE(r.Descriptors().IsUsed(7));
    std::uint64_t next = 0;
    ASSERT_TRUE(CRendererProbe(r).Descriptors().Allocate(&next));
    EXPECT_EQ(next, 6u) << "freed slots are handed out again, lowest first";
}
