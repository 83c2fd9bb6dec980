// Helpers of the glTF tests: fixture paths and readable views of records.
#pragma once

#include "assets/CModelData.h"
#include "gltf/GltfImport.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// Joins the build-given test data folder, its gltf subfolder and the name, and returns the path as
// UTF-16, the form the importers take.
inline std::u16string GltfFixture(std::string_view name) {
    return (std::filesystem::path(QR_TEST_DATA_DIR) / "gltf" / name).u16string();
}

template <class T> T* At(const CArray* array, int64_t i) { return array->PointerAt<T>(i); }

// Copies the array's raw records as floats, and gives an empty vector for a null array. The float
// count is records times record size over 4 bytes, so 3 records of 12 bytes give 9 floats.
inline std::vector<float> Floats(const CFloatArray* array) {
    std::vector<float> values;
    if (array == nullptr) return values;
    const float* data = reinterpret_cast<const float*>(array->m_values->m_data);
    return std::vector<float>(data, data + array->m_values->m_count * array->m_values->m_recordSize / 4);
}

// Reads each element as an int32. Unlike Floats, this does not accept a null array.
inline std::vector<int32_t> Ints(const CArray* array) {
    std::vector<int32_t> values;
    for (int64_t i = 0; i < array->m_count; ++i) values.push_back(*array->GetAs<int32_t>(i));
    return values;
}

// Gives the id of the first texcoord source, or an empty string when the polygons have no texcoord
// source.
inline std::u16string TexcoordId(const CPolygonData& polygons) {
    return polygons.TexcoordSourceCount() > 0 ? std::u16string(polygons.TexcoordSourceId(0)->View()) : std::u16string();
}
