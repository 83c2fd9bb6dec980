// Fuzz target: ReadModelFile on arbitrary bytes. Besides crashes, stray
// accesses (AddressSanitizer) and undefined behaviour, it checks what the
// rest of the engine relies on: every weights table holds m_weightCount rows,
// every float array its tuples, and the bones form trees (no bone reached twice).
#include "FuzzFile.h"
#include "assets/ModelFileReader.h"

#include <unordered_set>
#include <vector>

using namespace assets;

namespace {

void TouchGeometry(const CGeometry& geometry) {
    volatile float sink = 0;
    if (geometry.m_weightCount > 0) {
        FUZZ_CHECK(geometry.m_weights != nullptr);
        sink = geometry.WeightsRow(geometry.m_weightCount - 1)[BONE_PAIRS_PER_ROW - 1].m_weight;
    }
    for (int64_t i = 0; i < geometry.m_floatArrays->m_count; ++i) {
        const CFloatArray* array = geometry.m_floatArrays->PointerAt<CFloatArray>(i);
        int64_t tuples = array->m_values->m_count;
        if (array->TupleSize() > 0 && tuples > 0) sink = array->Tuple(tuples - 1)[array->TupleSize() - 1];
    }
    (void)sink;
}

void CheckBoneTrees(const CModelData& model) {
    std::unordered_set<const CBone*> seen;
    std::vector<const CBone*> pending;
    for (int64_t i = 0; i < model.m_boneRoots->m_count; ++i) pending.push_back(model.m_boneRoots->PointerAt<CBone>(i));
    while (!pending.empty()) {
        const CBone* bone = pending.back();
        pending.pop_back();
        FUZZ_CHECK(bone != nullptr && seen.insert(bone).second);
        for (int64_t i = 0; i < bone->m_children->m_count; ++i) {
            const CBone* child = bone->m_children->PointerAt<CBone>(i);
            FUZZ_CHECK(child != nullptr && child->m_parent == bone);
            pending.push_back(child);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CFuzzFile file(data, size);
    CModelData model;
    FUZZ_CHECK(ReadModelFile(&model, file.Path()));
    for (int64_t i = 0; i < model.m_geometries->m_count; ++i) TouchGeometry(*model.m_geometries->PointerAt<CGeometry>(i));
    CheckBoneTrees(model);
    return 0;
}
