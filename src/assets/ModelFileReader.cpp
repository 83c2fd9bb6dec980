/*
 * Turns a .mdl file into a CModelData by sending each top-level key to a reader for that key. The
 * block readers fill one record per block through ReadRecordBlock, giving it the block's
 * separators, end key and target array. Names and single values come from the key line itself,
 * while colours, texture ids and the bone palette come from the next line, each kind cut to its
 * own limit. Lists read here stop at the first refused charge. A refused charge on the reader
 * makes the rest of the input read as ended.
 */
#include "assets/ModelFileReader.h"

#include "assets/BoneTreeReader.h"
#include "assets/KeyLines.h"
#include "assets/RecordBudget.h"
#include "assets/TextValues.h"
#include "core/Numbers.h"
#include "assets/VertexDataBlocks.h"
#include "platform/base/fs.h"

namespace assets {

namespace {

// Colour lines are cut at 1023 bytes, texture-id lines at 1023 characters, and the bone palette
// line at 44799 characters, the longest name line the budget's fixed reserve allows for.
constexpr CLineLimit COLOR_LINE_LIMIT = LimitInBytes(1023);
constexpr CLineLimit TEX_ID_LINE_LIMIT = LimitInCharacters(1023);
constexpr CLineLimit BONE_ARRAY_LINE_LIMIT = LimitInCharacters(44799);

void ReadMaterialBlock(CLineReader& lines, CModelData& model) {
    // Keys compare exactly, so the spellings here must match the files as written; each colour is
    // four floats on the next line, with missing numbers reading as 0.
    ReadRecordBlock<CMaterial>(lines, OUTER_SEPARATORS, "MATERIAL_END", model.m_materials,
                               [&](CMaterial& material, const CKeyLine& keyLine) {
        std::string_view key = keyLine.m_key;
        if (key == "MATERIAL_NAME") AssignText(material.m_name, keyLine.m_value);
        else if (key == "TEXTURE_NAME") AssignText(material.m_textureName, keyLine.m_value);
        else if (key == "DIFFUSE") ReadFloatLine(lines, material.m_diffuse, 4, COLOR_LINE_LIMIT);
        else if (key == "AMBIENT") ReadFloatLine(lines, material.m_ambient, 4, COLOR_LINE_LIMIT);
        else if (key == "SPECULAR") ReadFloatLine(lines, material.m_specular, 4, COLOR_LINE_LIMIT);
        else if (key == "EMMITION") ReadFloatLine(lines, material.m_emission, 4, COLOR_LINE_LIMIT);
    });
}

void ReadTextureBlock(CLineReader& lines, CModelData& model) {
    ReadRecordBlock<CTexture>(lines, OUTER_SEPARATORS, "TEXTURE_END", model.m_textures,
                              [&](CTexture& texture, const CKeyLine& keyLine) {
        if (keyLine.m_key == "TEXTURE_ID") AssignText(texture.m_id, keyLine.m_value);
        else if (keyLine.m_key == "TEXTURE_NAME") AssignText(texture.m_fileName, keyLine.m_value);
    });
}

// TEX_ID_COUNT t: below 1 the key is ignored; otherwise every token of the
// next line names a texture-coordinate source.
void ReadTexcoordSourceIds(CLineReader& lines, std::string_view countValue, CPolygonData& polygons) {
    std::string_view line;
    // The count only gates the key; the ids are every token of the next line, so "TEX_ID_COUNT 1"
    // followed by "uv0 uv1" adds two ids.
    if (numbers::ParseInt(countValue) < 1 || !lines.ReadLine(line, TEX_ID_LINE_LIMIT)) return;
    CText id;
    CValueTokens tokens(line);
    // An empty token means the line is used up.
    for (std::string_view token = tokens.NextText(); !token.empty(); token = tokens.NextText()) {
        AssignText(id, token);
        // The first id is added with AppendTexcoordSourceId while the array is still null, and the
        // array's footprint is charged only afterwards; later ids are charged before they are
        // appended. Any refusal drops the rest of the line.
        if (polygons.m_texcoordSourceIds == nullptr) {
            polygons.AppendTexcoordSourceId(id);
            if (!lines.Charge(Footprint(polygons.m_texcoordSourceIds))) return;
        } else if (!AppendCharged(lines, polygons.m_texcoordSourceIds, &id)) {
            return;
        }
    }
}

void ReadPolygonBlock(CLineReader& lines, CGeometry& geometry) {
    // Polygon data splits at DATA_SEPARATORS, so '[' and ']' stay inside tokens here; each index
    // key passes its count value to ReadIndexLine.
    ReadRecordBlock<CPolygonData>(lines, DATA_SEPARATORS, "POLYGON_DATA_END", geometry.m_polygons,
                                  [&](CPolygonData& polygons, const CKeyLine& keyLine) {
        std::string_view key = keyLine.m_key;
        std::string_view value = keyLine.m_value;
        if (key == "MATERIAL_ID") AssignText(polygons.m_materialId, value);
        else if (key == "VERTEX_ID") AssignText(polygons.m_vertexSourceId, value);
        else if (key == "NORMAL_ID") AssignText(polygons.m_normalSourceId, value);
        else if (key == "COLOR_ID") AssignText(polygons.m_colorSourceId, value);
        else if (key == "VERTEX_INDEX_COUNT") ReadIndexLine(lines, value, polygons.m_vertexIndices);
        else if (key == "NORMAL_INDEX_COUNT") ReadIndexLine(lines, value, polygons.m_normalIndices);
        else if (key == "COLOR_INDEX_COUNT") ReadIndexLine(lines, value, polygons.m_colorIndices);
        else if (key == "TEX_INDEX_COUNT") ReadIndexLine(lines, value, polygons.m_texcoordIndices);
        else if (key == "TEX_ID_COUNT") ReadTexcoordSourceIds(lines, value, polygons);
    });
}

void ReadGeometryBlock(CLineReader& lines, CModelData& model) {
    ReadRecordBlock<CGeometry>(lines, OUTER_SEPARATORS, "GEOMETRY_END", model.m_geometries,
                               [&](CGeometry& geometry, const CKeyLine& keyLine) {
        // CGeometryFields binds references to this geometry's fields for ReadGeometryKey. A true
        // result means that call took the key; otherwise only POLYGON_DATA_BEGIN is known here,
        // and it opens a nested block.
        CGeometryFields fields{geometry.m_id,          geometry.m_vertexCount, geometry.m_bindShapeMatrix,
                               geometry.m_floatArrays, geometry.m_weights,     geometry.m_weightCount};
        if (ReadGeometryKey(lines, keyLine, fields)) return;
        if (keyLine.m_key == "POLYGON_DATA_BEGIN") ReadPolygonBlock(lines, geometry);
    });
}

// BONE_ARRAY: one palette bone per token of the next line, in line order.
void ReadBoneArray(CLineReader& lines, CModelData& model) {
    std::string_view line;
    if (!lines.ReadLine(line, BONE_ARRAY_LINE_LIMIT)) return;
    CValueTokens tokens(line);
    for (std::string_view token = tokens.NextText(); !token.empty(); token = tokens.NextText()) {
        // A null record or a refused append stops the list, and the unique_ptr frees a bone that
        // was not yet appended.
        std::unique_ptr<CBone> bone = NewRecord<CBone>(lines);
        if (!bone) return;
        AssignText(bone->m_name, token);
        if (!AppendPointerCharged(lines, model.m_bones, bone.get())) return;
        // From here the palette array holds the bone.
        bone.release();
    }
}

}  // namespace

bool ReadModelFile(CModelData* model, std::u16string_view fileName) {
    // The callback always returns true, so the read runs to the end of the input or of the budget.
    // Each key's reader consumes its value lines and blocks before the next top-level line is
    // split.
    return ReadKeyedFile(fileName, [model](CLineReader& lines, const CKeyLine& keyLine) {
        std::string_view key = keyLine.m_key;
        if (key == "MODEL_ID") ReadFirstTokenLine(lines, model->m_modelId);
        else if (key == "COLLIDER_FILE_PATH") ReadFirstTokenLine(lines, model->m_colliderFilePath);
        else if (key == "MATERIAL_BEGIN") ReadMaterialBlock(lines, *model);
        else if (key == "TEXTURE_BEGIN") ReadTextureBlock(lines, *model);
        else if (key == "GEOMETRY_BEGIN") ReadGeometryBlock(lines, *model);
        else if (key == "BONE_ARRAY") ReadBoneArray(lines, *model);
        else if (key == "BONE") ReadBoneTree(model, lines);
        return true;
    });
}

}  // namespace assets
