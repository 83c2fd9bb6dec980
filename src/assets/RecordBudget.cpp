/*
 * Works out what each record type costs the read's memory budget, and appends records to a CArray
 * while charging for its growth. Each Footprint adds the record's own heap block to the Footprint
 * of every CArray the record points to. AppendCharged predicts the capacity an append will leave,
 * charges the new storage before CArray grows, and releases the old storage only after the copy,
 * so both count while they coexist.
 */
#include "assets/RecordBudget.h"

#include <cassert>

namespace assets {

namespace {

// One heap block holding a T, counted by HeapBytes with the allocator's header and rounding.
template <class T> int64_t Block() { return HeapBytes(static_cast<int64_t>(sizeof(T))); }

// The capacity `array` has after appending `count` records: CArray keeps a
// whole number of 100-record steps with one slot spare (core/CArray.h).
int64_t CapacityAfterAppending(const CArray& array, int64_t count) {
    constexpr int64_t GROWTH_STEP = 100;
    // Example: 50 records in a capacity of 100, appending 49, gives 99 <= 99, so the storage
    // stays.
    if (array.m_count + count <= array.m_capacity - 1) return array.m_capacity;
    // Appending 1 to 99 records of 100 needs 101 slots (one spare), which rounds up to 200.
    int64_t needed = array.m_count + count + 1;
    return (needed + GROWTH_STEP - 1) / GROWTH_STEP * GROWTH_STEP;
}

}  // namespace

int64_t Footprint(const CArray* array) {
    if (array == nullptr) return 0;
    return Block<CArray>() + HeapBytes(array->m_capacity * array->m_recordSize) + HeapBytes(array->m_recordSize);
}

int64_t Footprint(const CMaterial&) { return Block<CMaterial>(); }

int64_t Footprint(const CTexture& record) {
    // An empty vector owns no heap block, so it adds nothing.
    return Block<CTexture>() + (record.m_imageBytes.capacity() > 0 ? HeapBytes(static_cast<int64_t>(record.m_imageBytes.capacity())) : 0);
}

int64_t Footprint(const CFloatArray& record) { return Block<CFloatArray>() + Footprint(record.m_values); }

int64_t Footprint(const CPolygonData& record) {
    return Block<CPolygonData>() + Footprint(record.m_vertexIndices) + Footprint(record.m_normalIndices) +
           Footprint(record.m_texcoordIndices) + Footprint(record.m_colorIndices) +
           Footprint(record.m_texcoordSourceIds);
}

int64_t Footprint(const CGeometry& record) {
    return Block<CGeometry>() + Footprint(record.m_floatArrays) + Footprint(record.m_polygons);
}

int64_t Footprint(const CBone& record) { return Block<CBone>() + Footprint(record.m_children); }

int64_t Footprint(const CAnimationTrack& record) {
    return Block<CAnimationTrack>() + Footprint(record.m_keyTimes) + Footprint(record.m_poseMatrices);
}

int64_t Footprint(const CAnimation& record) { return Block<CAnimation>() + Footprint(record.m_tracks); }

int64_t Footprint(const CColliderPolygon& record) {
    return Block<CColliderPolygon>() + Footprint(record.m_vertexIndices) + Footprint(record.m_normalIndices);
}

int64_t Footprint(const CCollider& record) {
    return Block<CCollider>() + Footprint(record.m_floatArrays) + Footprint(record.m_polygons);
}

bool AppendCharged(CLineReader& lines, CArray* array, const void* records, int64_t count) {
    if (count <= 0) return true;
    const int64_t oldCapacity = array->m_capacity;
    const int64_t newCapacity = CapacityAfterAppending(*array, count);
    // An append that does not grow the array charges nothing. A refused charge returns before
    // anything is appended.
    if (newCapacity != oldCapacity && !lines.Charge(HeapBytes(newCapacity * array->m_recordSize))) return false;
    array->AppendRange(records, count);
    assert(array->m_capacity == newCapacity && "CArray's growth rule changed: update CapacityAfterAppending");
    // Released only after AppendRange, because the old storage lives until the records are copied
    // out of it.
    if (newCapacity != oldCapacity) lines.Release(HeapBytes(oldCapacity * array->m_recordSize));
    return true;
}

}  // namespace assets
