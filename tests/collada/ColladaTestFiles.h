// Helpers of the COLLADA tests: fixture paths and readable views of records.
#pragma once

#include "assets/CModelData.h"
#include "collada/ColladaImport.h"

#include "TempDir.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

inline std::u16string ColladaFixture(std::string_view name) {
    return (std::filesystem::path(QR_TEST_DATA_DIR) / "collada" / name).u16string();
}

template <class T> T* At(const CArray* array, int64_t i) { return array->PointerAt<T>(i); }

inline std::vector<int32_t> Ints(const CArray* array) {
    std::vector<int32_t> values;
    for (int64_t i = 0; i < array->m_count; ++i) values.push_back(*array->GetAs<int32_t>(i));
    return values;
}

inline std::vector<float> FloatValues(const CArray* array) {
    std::vector<float> values;
    if (array == nullptr) return values;
    const float* data = reinterpret_cast<const float*>(array->m_data);
    return std::vector<float>(data, data + array->m_count * array->m_recordSize / 4);
}

inline std::vector<float> Matrix(const float* values) { return std::vector<float>(values, values + 16); }

inline const std::vector<float> IDENTITY = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// The weights table as (bone, weight) numbers, row after row.
inline std::vector<float> WeightRows(const CGeometry& geometry) {
    std::vector<float> values;
    for (int64_t i = 0; i < int64_t{geometry.m_weightCount} * BONE_PAIRS_PER_ROW; ++i) {
        values.push_back(geometry.m_weights[i].m_boneIndex);
        values.push_back(geometry.m_weights[i].m_weight);
    }
    return values;
}

inline std::vector<std::u16string> TexcoordIds(const CPolygonData& polygons) {
    std::vector<std::u16string> ids;
    for (int64_t i = 0; i < polygons.TexcoordSourceCount(); ++i) ids.emplace_back(polygons.TexcoordSourceId(i)->View());
    return ids;
}

// Imports a document made of `body` inside a COLLADA root element, written as
// doc.dae into `dir` (so the model identifier is "doc").
inline collada::CColladaReport ImportBody(const CTempDir& dir, CModelData& model, std::string_view body) {
    std::string text = "<?xml version=\"1.0\"?>\n<COLLADA version=\"1.4.1\">" + std::string(body) + "</COLLADA>";
    collada::CColladaReport report;
    collada::ImportCollada(&model, dir.Write("doc.dae", text).u16string(), &report);
    return report;
}
