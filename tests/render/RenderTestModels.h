// Builders of small CModelData records for the render tests and benchmarks,
// made in code (no file readers).
//
// Model files list matrices in the opposite convention of the render side, so
// the builders take row-vector matrices (as posing sees them) and store them
// transposed, the way a reader would.
#pragma once

#include "assets/CModelData.h"
#include "core/Matrix.h"

#include <initializer_list>
#include <string>
#include <vector>

namespace render_test {

inline void StoreAsModelMatrix(float destination[16], const CMatrix& rowVectorMatrix) {
    CMatrix stored = matrix::Transpose(rowVectorMatrix);
    for (int i = 0; i < 16; ++i) destination[i] = stored.m_elements[i];
}

inline std::u16string Text(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// A bone with this id and name; listed in the palette when inPalette, a root
// when parent is null, else a child of parent.
inline CBone* AddBone(CModelData& model, const std::string& id, CBone* parent, bool inPalette = true) {
    CBone* bone = new CBone();
    bone->m_id.Assign(Text(id));
    bone->m_name.Assign(Text(id));
    if (parent == nullptr) {
        model.m_boneRoots->AppendPointer(bone);
    } else {
        bone->m_parent = parent;
        parent->m_children->AppendPointer(bone);
    }
    if (inPalette) model.m_bones->AppendPointer(bone);
    return bone;
}

inline void AppendInts(CArray* array, std::initializer_list<int32_t> values) {
    for (int32_t value : values) array->AppendValue(value);
}

inline CGeometry* AddGeometry(CModelData& model, int32_t vertexCount) {
    CGeometry* geometry = new CGeometry();
    geometry->m_vertexCount = vertexCount;
    model.m_geometries->AppendPointer(geometry);
    return geometry;
}

// A float array of `tupleSize` floats per entry with the values in order.
inline CFloatArray* AddSource(CGeometry& geometry, const std::string& id, int tupleSize, std::initializer_list<float> values) {
    CFloatArray* source = new CFloatArray();
    source->m_id.Assign(Text(id));
    source->m_values->Destroy();
    source->m_values = CArray::Create(tupleSize * sizeof(float));
    std::vector<float> flat(values);
    source->m_values->AppendRange(flat.data(), static_cast<int64_t>(flat.size()) / tupleSize);
    geometry.m_floatArrays->AppendPointer(source);
    return source;
}

inline CPolygonData* AddPolygons(CGeometry& geometry, const std::string& material, const std::string& positions,
                                 const std::string& normals) {
    CPolygonData* polygons = new CPolygonData();
    polygons->m_materialId.Assign(Text(material));
    polygons->m_vertexSourceId.Assign(Text(positions));
    polygons->m_normalSourceId.Assign(Text(normals));
    geometry.m_polygons->AppendPointer(polygons);
    return polygons;
}

inline void AddTexcoordSource(CPolygonData& polygons, const std::string& id) {
    CText text{};
    text.Assign(Text(id));
    polygons.AppendTexcoordSourceId(text);
}

inline CAnimation* AddClip(CModelData& model, const std::string& id) {
    CAnimation* clip = new CAnimation();
    clip->m_id.Assign(Text(id));
    model.m_animations->AppendPointer(clip);
    return clip;
}

// A track for the bone with id `target`, one row-vector pose per key time.
inline CAnimationTrack* AddTrack(CModelData& model, CAnimation& clip, const std::string& target, std::initializer_list<float> times,
                                 std::initializer_list<CMatrix> poses) {
    CAnimationTrack* track = new CAnimationTrack();
    track->m_target.Assign(Text(target));
    track->m_bone = model.FindBoneById(Text(target));
    for (float time : times) track->m_keyTimes->AppendValue(time);
    for (const CMatrix& pose : poses) {
        float stored[16];
        StoreAsModelMatrix(stored, pose);
        track->m_poseMatrices->Append(stored);
    }
    clip.m_tracks->AppendPointer(track);
    return track;
}

}  // namespace render_test
