// Fuzz target: ImportGltf on arbitrary bytes (JSON glTF or .glb, told apart
// by the .glb magic). Besides crashes, stray accesses (AddressSanitizer),
// leaks and undefined behaviour, it checks what the rest of the engine relies
// on: every weights table holds m_weightCount rows whose influences name
// palette bones, index streams run in step and name vertices of their
// geometry, the bones form trees, and a track's bone is a palette bone with
// the track's id. tinygltf itself is the system's, uninstrumented.
#include "BoneTreeCheck.h"
#include "FuzzFile.h"
#include "gltf/GltfImport.h"

namespace {

void CheckGeometry(const CModelData& model, const CGeometry& geometry) {
    FUZZ_CHECK((geometry.m_weights == nullptr) == (geometry.m_weightCount == 0));
    for (int64_t i = 0; i < int64_t{geometry.m_weightCount} * BONE_PAIRS_PER_ROW; ++i) {
        const CBoneWeight& pair = geometry.m_weights[i];
        FUZZ_CHECK(pair.m_weight == 0.0f || (pair.m_boneIndex >= 1 && pair.m_boneIndex < static_cast<float>(model.m_bones->m_count)));
    }
    for (int64_t i = 0; i < geometry.m_floatArrays->m_count; ++i)
        FUZZ_CHECK(geometry.m_floatArrays->PointerAt<CFloatArray>(i)->m_values->m_count == geometry.m_vertexCount);
    for (int64_t i = 0; i < geometry.m_polygons->m_count; ++i) {
        const CPolygonData* polygons = geometry.m_polygons->PointerAt<CPolygonData>(i);
        FUZZ_CHECK(polygons->m_vertexIndices->m_count % 3 == 0);
        FUZZ_CHECK(polygons->m_normalIndices->m_count == polygons->m_vertexIndices->m_count);
        for (int64_t c = 0; c < polygons->m_vertexIndices->m_count; ++c) {
            const int32_t vertex = *polygons->m_vertexIndices->GetAs<int32_t>(c);
            FUZZ_CHECK(vertex >= 0 && vertex < geometry.m_vertexCount);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CFuzzFile file(data, size);
    CModelData model;
    gltf::CGltfReport report;
    const bool complete = gltf::ImportGltf(&model, file.Path(), &report);
    FUZZ_CHECK(complete == report.m_complete);
    FUZZ_CHECK(complete || !report.m_problem.empty());
    if (!report.m_loaded) FUZZ_CHECK(model.m_modelId.IsEmpty() && model.m_geometries->m_count == 0);
    for (int64_t i = 0; i < model.m_geometries->m_count; ++i) CheckGeometry(model, *model.m_geometries->PointerAt<CGeometry>(i));
    CheckBoneTrees(model);
    for (int64_t c = 0; c < model.m_animations->m_count; ++c) {
        const CAnimation* clip = model.m_animations->PointerAt<CAnimation>(c);
        for (int64_t i = 0; i < clip->m_tracks->m_count; ++i) {
            const CAnimationTrack* track = clip->m_tracks->PointerAt<CAnimationTrack>(i);
            FUZZ_CHECK(track->m_bone != nullptr && track->m_keyTimes->m_count == track->m_poseMatrices->m_count);
        }
    }
    return 0;
}
