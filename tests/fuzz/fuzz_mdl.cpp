// Fuzz target: ReadModelFile on arbitrary bytes. Besides crashes, stray
// accesses (AddressSanitizer) and undefined behaviour, it checks what the
// rest of the engine relies on: every weights table holds m_weightCount rows,
// every float array its tuples, and the bones form trees (no bone reached twice).
#include "BoneTreeCheck.h"
#include "FuzzFile.h"
#include "assets/ModelFileReader.h"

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CFuzzFile file(data, size);
    CModelData model;
    FUZZ_CHECK(ReadModelFile(&model, file.Path()));
    for (int64_t i = 0; i < model.m_geometries->m_count; ++i) TouchGeometry(*model.m_geometries->PointerAt<CGeometry>(i));
    CheckBoneTrees(model);
    return 0;
}
