/*
 * Entry points of the glTF import. ImportGltf loads the document, names the model after the file
 * and runs the steps in their fixed order, turning a CGltfStop into the report's problem. The
 * append helpers charge the document's budget for an array's growth before the array grows.
 */
#include "gltf/GltfImport.h"

#include "gltf/GltfDocument.h"
#include "gltf/GltfSteps.h"
#include "platform/base/encoding.h"

namespace gltf {

// Removes at most one extension, matched case-sensitively, then keeps the text after the last '/'
// or '\'. For example, "models\hero.glb" becomes "models\hero" and then "hero"; "hero.GLB" stays
// whole.
std::u16string GltfModelId(std::u16string_view fileName) {
    for (std::u16string_view extension : {std::u16string_view(u".gltf"), std::u16string_view(u".glb")})
        if (fileName.size() >= extension.size() && fileName.substr(fileName.size() - extension.size()) == extension) {
            fileName.remove_suffix(extension.size());
            break;
        }
    size_t separator = fileName.find_last_of(u"/\\");
    return std::u16string(separator == std::u16string_view::npos ? fileName : fileName.substr(separator + 1));
}

// Case-sensitive, like GltfModelId, so ".GLB" does not count.
bool IsGltfFileName(std::u16string_view fileName) { return fileName.ends_with(u".gltf") || fileName.ends_with(u".glb"); }

namespace {

// Charges the growth that appending `count` records to `array` needs.
void ChargeGrowth(CGltfDocument& document, const CArray* array, int64_t count) {
    constexpr int64_t GROWTH_STEP = 100;  // CArray's
    // Charges only when the new count would pass capacity less one. For example, with count 10,
    // capacity 11 and one more record, 11 > 10 charges (11 + 101) records of m_recordSize bytes.
    if (array->m_count + count > array->m_capacity - 1) document.Charge((array->m_count + count + GROWTH_STEP + 1) * array->m_recordSize);
}

}  // namespace

void AppendCharged(CGltfDocument& document, CArray* array, const void* records, int64_t count) {
    ChargeGrowth(document, array, count);
    array->AppendRange(records, count);
}

uint8_t* AppendSpaceCharged(CGltfDocument& document, CArray* array, int64_t count) {
    ChargeGrowth(document, array, count);
    return array->AppendSpace(count);
}

void AssignUtf8(CText& text, std::string_view utf8) { text.Assign(platform::encoding::Utf8ToUtf16(utf8)); }

// Transposes the matrix: values[1] takes m_elements[4], and values[4] takes m_elements[1].
void ToRecordOrder(const CMatrix& m, float values[16]) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) values[r * 4 + c] = m.m_elements[c * 4 + r];
}

bool ImportGltf(CModelData* model, std::u16string_view fileName, CGltfReport* report) {
    CGltfReport ignored;
    CGltfReport& result = report ? *report : ignored;
    // The report is reset, so nothing from an earlier import stays in it. With no report given, a
    // local one takes the results.
    result = CGltfReport();
    if (model == nullptr) {
        result.m_problem = "no model to import into";
        return false;
    }
    CGltfDocument document;
    if (!document.Load(fileName, result.m_problem)) {
        result.m_notices = document.Notices();
        return false;
    }
    result.m_loaded = true;
    // The model id is assigned before any step, so it stays even when a step stops the import.
    model->m_modelId.Assign(GltfModelId(fileName));
    try {
        ImportGltfMaterials(*model, document);
        ImportGltfNodes(*model, document);
        ImportGltfSkins(*model, document);
        ImportGltfMeshes(*model, document);
        ImportGltfAnimations(*model, document);
        ConvertGltfAxes(*model, document);
        result.m_complete = true;
    } catch (const CGltfStop& stop) {
        result.m_problem = stop.what();
    }
    result.m_notices = document.Notices();
    return result.m_complete;
}

}  // namespace gltf
