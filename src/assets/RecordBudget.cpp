#include "assets/RecordBudget.h"

namespace assets {

int64_t Footprint(const CArray* array) {
    return static_cast<int64_t>(sizeof(CArray)) + (array->m_capacity + 1) * array->m_recordSize;
}

int64_t Footprint(const CFloatArray& record) { return sizeof record + Footprint(record.m_values); }

int64_t Footprint(const CPolygonData& record) {
    return sizeof record + Footprint(record.m_vertexIndices) + Footprint(record.m_normalIndices) +
           Footprint(record.m_texcoordIndices) + Footprint(record.m_colorIndices) +
           Footprint(record.m_texcoordSourceIds);
}

int64_t Footprint(const CGeometry& record) {
    return sizeof record + Footprint(record.m_floatArrays) + Footprint(record.m_polygons);
}

int64_t Footprint(const CBone& record) { return sizeof record + Footprint(record.m_children); }

int64_t Footprint(const CAnimationTrack& record) {
    return sizeof record + Footprint(record.m_keyTimes) + Footprint(record.m_poseMatrices);
}

int64_t Footprint(const CColliderPolygon& record) {
    return sizeof record + Footprint(record.m_vertexIndices) + Footprint(record.m_normalIndices);
}

int64_t Footprint(const CCollider& record) {
    return sizeof record + Footprint(record.m_floatArrays) + Footprint(record.m_polygons);
}

}  // namespace assets
