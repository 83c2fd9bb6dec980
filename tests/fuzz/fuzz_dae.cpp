// Fuzz target: ImportCollada on arbitrary bytes. Besides crashes, stray
// accesses (AddressSanitizer), leaks and undefined behaviour, it checks what
// the rest of the engine relies on: every weights table holds m_weightCount
// rows whose influences name palette bones, the index streams of a polygon
// block run in step, the bones form trees (no bone reached twice, parents
// consistent), and a track's bone is a palette bone with the track's id.
#include "BoneTreeCheck.h"
#include "FuzzFile.h"
#include "collada/ColladaImport.h"

namespace {

void CheckGeometry(const CModelData& model, const CGeometry& geometry) {
    FUZZ_CHECK((geometry.m_weights == nullptr) == (geometry.m_weightCount == 0));
    for (int64_t i = 0; i < int64_t{geometry.m_weightCount} * BONE_PAIRS_PER_ROW; ++i) {
        const CBoneWeight& pair = geometry.m_weights[i];
        FUZZ_CHECK(pair.m_weight == 0.0f ||
                   (pair.m_boneIndex >= 0 && pair.m_boneIndex < static_cast<float>(model.m_bones->m_count)));
    }
    for (int64_t i = 0; i < geometry.m_floatArrays->m_count; ++i) {
        const CFloatArray* array = geometry.m_floatArrays->PointerAt<CFloatArray>(i);
        int64_t tuples = array->m_values->m_count;
        volatile float sink = 0;
        if (array->TupleSize() > 0 && tuples > 0) sink = array->Tuple(tuples - 1)[array->TupleSize() - 1];
        (void)sink;
    }
    for (int64_t i = 0; i < geometry.m_polygons->m_count; ++i) {
        const CPolygonData* polygons = geometry.m_polygons->PointerAt<CPolygonData>(i);
        int64_t corners = -1;
        for (const CArray* stream : {polygons->m_vertexIndices, polygons->m_normalIndices, polygons->m_texcoordIndices,
                                     polygons->m_colorIndices}) {
            if (stream->m_count == 0) continue;
            FUZZ_CHECK(corners < 0 || corners == stream->m_count);
            corners = stream->m_count;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CFuzzFile file(data, size);
    CModelData model;
    collada::CColladaReport report;
    bool complete = collada::ImportCollada(&model, file.Path(), &report);
    FUZZ_CHECK(complete == report.m_complete);
    if (!report.m_loaded) FUZZ_CHECK(model.m_modelId.IsEmpty() && model.m_geometries->m_count == 0);
    if (complete) FUZZ_CHECK(model.m_animations->m_count == 1);
    for (int64_t i = 0; i < model.m_geometries->m_count; ++i) CheckGeometry(model, *model.m_geometries->PointerAt<CGeometry>(i));
    CheckBoneTrees(model);
    for (int64_t c = 0; c < model.m_animations->m_count; ++c) {
        const CAnimation* clip = model.m_animations->PointerAt<CAnimation>(c);
        for (int64_t i = 0; i < clip->m_tracks->m_count; ++i) {
            const CAnimationTrack* track = clip->m_tracks->PointerAt<CAnimationTrack>(i);
            FUZZ_CHECK(track->m_bone == nullptr || track->m_bone == model.FindBoneById(track->m_target.View()));
        }
    }
    return 0;
}
