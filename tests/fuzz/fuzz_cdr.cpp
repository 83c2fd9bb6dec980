// Fuzz target: ReadColliderFile on arbitrary bytes, then the CPU build and an
// instance, as the loader and the fence sections use them. The built records
// must match what the collision update walks: m_cornerCount records, split
// into the blocks' m_recordCount.
#include "FuzzFile.h"
#include "assets/ColliderFileReader.h"

using namespace assets;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CFuzzFile file(data, size);
    CColliderSet set;
    FUZZ_CHECK(ReadColliderFile(&set, file.Path()));
    set.BuildRecords();
    volatile float sink = 0;
    for (int64_t i = 0; i < set.m_colliders->m_count; ++i) {
        const CCollider* collider = set.m_colliders->PointerAt<CCollider>(i);
        int64_t records = 0;
        for (int64_t b = 0; b < collider->m_polygons->m_count; ++b)
            records += collider->m_polygons->PointerAt<CColliderPolygon>(b)->m_recordCount;
        FUZZ_CHECK(records == collider->m_cornerCount);
        if (collider->m_cornerCount > 0) {
            sink = collider->m_meshVertices[collider->m_cornerCount - 1].m_bones[7].m_weight;
            sink = collider->m_worldMeshVertices[collider->m_cornerCount - 1].m_position[2];
        }
    }
    (void)sink;
    CColliderSet instance;
    instance.MakeInstanceOf(set, nullptr);
    return 0;
}
