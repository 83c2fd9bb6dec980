#include "render/MeshBuilder.h"

#include "core/RecordLookup.h"

#include "assets/CModelData.h"
#include "render/CRenderMesh.h"

#include <algorithm>
#include <vector>

namespace {

// The vertex sources that one polygon data names, resolved in its geometry.
struct CCornerSources {
    const CFloatArray* m_positions;
    const CFloatArray* m_normals;
    const CFloatArray* m_colors;
    std::vector<const CFloatArray*> m_texcoords;  // only the sources that exist
};

// An empty id means "no such source" (a polygon data without colours has an
// empty m_colorSourceId), never a match with a float array of empty id.
const CFloatArray* FindSource(const CGeometry& geometry, const CText& id) {
    if (id.IsEmpty()) return nullptr;
    return geometry.FindFloatArray(id.View());
}

CCornerSources FindSources(const CGeometry& geometry, const CPolygonData& polygons) {
    CCornerSources sources{FindSource(geometry, polygons.m_vertexSourceId), FindSource(geometry, polygons.m_normalSourceId),
                           FindSource(geometry, polygons.m_colorSourceId), {}};
    for (int64_t i = 0; i < polygons.TexcoordSourceCount(); ++i) {
        const CFloatArray* source = FindSource(geometry, *polygons.TexcoordSourceId(i));
        if (source != nullptr) sources.m_texcoords.push_back(source);
    }
    return sources;
}

// The tuple that entry `corner` of an index stream names, cut to at most
// `width` floats; null when the source, the stream entry or the tuple is missing.
const float* FindTuple(const CFloatArray* source, const CArray* indices, int64_t corner, int width, int* count) {
    if (source == nullptr) return nullptr;
    const int32_t* index = indices->GetAs<int32_t>(corner);
    if (index == nullptr) return nullptr;
    *count = std::min(width, source->TupleSize());
    return source->Tuple(*index);
}

void CopyTuple(const CFloatArray* source, const CArray* indices, int64_t corner, float* out, int width) {
    int count = 0;
    const float* tuple = FindTuple(source, indices, corner, width, &count);
    if (tuple == nullptr) return;
    std::copy(tuple, tuple + count, out);
    // A colour given as a triple is opaque.
    if (width == 4 && count == 3) out[3] = 1.0f;
}

void AddTuple(const CFloatArray* source, const CArray* indices, int64_t corner, float* sum, int width) {
    int count = 0;
    const float* tuple = FindTuple(source, indices, corner, width, &count);
    if (tuple == nullptr) return;
    for (int i = 0; i < count; ++i) sum[i] += tuple[i];
}

CSkinnedVertex BuildCornerVertex(const CGeometry& geometry, const CPolygonData& polygons, const CCornerSources& sources,
                                 int64_t corner, int32_t positionIndex) {
    CSkinnedVertex vertex{};
    if (sources.m_positions != nullptr) {
        CopyTuple(sources.m_positions, polygons.m_vertexIndices, corner, vertex.m_position, 3);
        const CBoneWeight* row = geometry.WeightsRow(positionIndex);
        if (row != nullptr) std::copy(row, row + BONE_PAIRS_PER_ROW, vertex.m_boneWeights);
    }
    CopyTuple(sources.m_normals, polygons.m_normalIndices, corner, vertex.m_normal, 3);
    CopyTuple(sources.m_colors, polygons.m_colorIndices, corner, vertex.m_color, 4);
    for (const CFloatArray* texcoords : sources.m_texcoords) AddTuple(texcoords, polygons.m_texcoordIndices, corner, vertex.m_texcoord, 2);
    return vertex;
}

int32_t FindTextureIndex(const CModelData& model, const CText& id) {
    return static_cast<int32_t>(FindRecordIndexByText(model.m_textures, &CTexture::m_id, id.View()));
}

// The material that polygon data name; all zero and without texture when no
// material has that name, but present all the same so that materials and
// index arrays stay parallel.
CRenderMaterial* BuildMaterial(const CModelData& model, const CText& materialId) {
    CRenderMaterial* material = new CRenderMaterial{};
    material->m_textureIndex = -1;
    material->m_textureSlot = NO_TEXTURE_SLOT;
    const CMaterial* source = model.FindMaterial(materialId.View());
    if (source == nullptr) return material;
    std::copy_n(source->m_diffuse, 4, material->m_diffuse);
    std::copy_n(source->m_ambient, 4, material->m_ambient);
    std::copy_n(source->m_emission, 4, material->m_emission);
    std::copy_n(source->m_specular, 4, material->m_specular);
    if (!source->m_textureName.IsEmpty()) material->m_textureIndex = FindTextureIndex(model, source->m_textureName);
    return material;
}

// The index of the all-zero vertex kept after the first `vertexCount`
// vertices, appended on first use.
uint32_t ZeroVertexIndex(std::vector<CSkinnedVertex>& vertices, int64_t vertexCount) {
    if (static_cast<int64_t>(vertices.size()) == vertexCount) vertices.push_back(CSkinnedVertex{});
    return static_cast<uint32_t>(vertexCount);
}

std::vector<uint32_t> BuildCorners(const CGeometry& geometry, const CPolygonData& polygons, int64_t vertexCount,
                                   std::vector<CSkinnedVertex>& vertices) {
    const CCornerSources sources = FindSources(geometry, polygons);
    const int64_t cornerCount = polygons.m_vertexIndices->m_count;
    std::vector<uint32_t> indices(static_cast<size_t>(cornerCount));
    for (int64_t corner = 0; corner < cornerCount; ++corner) {
        int32_t position = *polygons.m_vertexIndices->GetAs<int32_t>(corner);
        if (position >= 0 && position < vertexCount) {
            vertices[position] = BuildCornerVertex(geometry, polygons, sources, corner, position);
            indices[corner] = static_cast<uint32_t>(position);
        } else {
            indices[corner] = ZeroVertexIndex(vertices, vertexCount);
        }
    }
    return indices;
}

}  // namespace

int64_t ModelVertexBudget(const CModelData& model) {
    int64_t corners = 0;
    for (int64_t i = 0; i < model.m_geometries->m_count; ++i) {
        const CGeometry* geometry = model.m_geometries->PointerAt<CGeometry>(i);
        if (geometry == nullptr) continue;
        for (int64_t j = 0; j < geometry->m_polygons->m_count; ++j) {
            const CPolygonData* polygons = geometry->m_polygons->PointerAt<CPolygonData>(j);
            if (polygons != nullptr) corners += polygons->m_vertexIndices->m_count;
        }
    }
    return MODEL_VERTEX_FLOOR + corners;
}

CRenderMesh* BuildRenderMesh(const CModelData& model, const CGeometry& geometry, int64_t& vertexBudget) {
    CRenderMesh* mesh = new CRenderMesh();
    mesh->m_bindShapeMatrix = matrix::FromModelMatrix(geometry.m_bindShapeMatrix);
    const int64_t vertexCount =
        std::max<int64_t>(0, std::min({int64_t{geometry.m_vertexCount}, MAX_MESH_VERTICES, vertexBudget}));
    vertexBudget -= vertexCount;
    mesh->m_vertices.assign(static_cast<size_t>(vertexCount), CSkinnedVertex{});
    for (int64_t i = 0; i < geometry.m_polygons->m_count; ++i) {
        const CPolygonData* polygons = geometry.m_polygons->PointerAt<CPolygonData>(i);
        if (polygons == nullptr) continue;
        mesh->m_materials->AppendPointer(BuildMaterial(model, polygons->m_materialId));
        mesh->m_indexArrays.push_back(BuildCorners(geometry, *polygons, vertexCount, mesh->m_vertices));
    }
    return mesh;
}
