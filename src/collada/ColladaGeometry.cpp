// Geometries: every mesh of library_geometries into a CGeometry whose
// vertices are the distinct corners of its triangles. A corner is its
// position together with its normal, texture coordinate and colour, so two
// faces that meet at a hard edge or a texture seam keep their own vertices.
// Every polygon data of the geometry names the same four float arrays
// (positions under the vertices id, normals, the lowest texture-coordinate
// set, RGBA colours) and its four index streams are the same list of vertex
// numbers, three per triangle.
#include "collada/ColladaPrimitives.h"
#include "collada/ColladaRecords.h"
#include "collada/ColladaSteps.h"

#include <algorithm>
#include <vector>

namespace collada {
namespace {

const CPath GEOMETRIES("COLLADA/library_geometries/geometry");
const CPath MESH("mesh");
const CPath SOURCES("source");
const CPath VERTICES("vertices");
const CPath INPUTS("input");
const CPath FLOAT_ARRAY("float_array");
const CPath ACCESSOR("technique_common/accessor");

// A source's numbers and how many make one tuple.
struct CSource {
    std::string_view m_id;
    std::vector<float> m_values;
    int64_t m_stride = 0;

    int64_t TupleCount() const { return m_stride > 0 ? static_cast<int64_t>(m_values.size()) / m_stride : 0; }
};

enum CAttribute { NORMAL, TEXCOORD, COLOR, ATTRIBUTE_COUNT };
constexpr int ATTRIBUTE_WIDTH[ATTRIBUTE_COUNT] = {3, 2, 4};

// Where a corner finds one attribute: the source (-1 for none) and whether
// the index comes from the corner's own input (an offset) or, for inputs of
// <vertices>, from its position index.
struct CAttributeInput {
    int64_t m_source = -1;
    int64_t m_offset = -1;  // -1: the position index
};

struct CCornerLayout {
    int64_t m_positionSource = -1;
    int64_t m_vertexOffset = -1;
    CAttributeInput m_attributes[ATTRIBUTE_COUNT];
    int64_t m_groupSize = 1;
};

// One distinct corner: its position and the (source, index) of each attribute.
struct CVertexKey {
    int32_t m_position;
    int32_t m_source[ATTRIBUTE_COUNT];
    int32_t m_index[ATTRIBUTE_COUNT];
    bool operator==(const CVertexKey&) const = default;
};

// The first vertex made from a position, kept with its key in the table by
// position, so that the common look-up (a position seen before, with the
// same attributes) reads one entry. Vertex -1: none yet.
struct alignas(32) CFirstVertex {
    CVertexKey m_key;
    int32_t m_vertex = -1;
};

// How many corners ahead the table entries are fetched.
constexpr size_t PREFETCH_DISTANCE = 24;

class CGeometryReader {
public:
    CGeometryReader(CColladaDocument& document, CGeometry& geometry, CGeometryInfo& info)
        : m_document(document), m_geometry(geometry), m_info(info) {}

    void Read(pugi::xml_node mesh);

private:
    void ReadSources(pugi::xml_node mesh);
    int64_t SourceNamed(std::string_view id) const;
    CCornerLayout ReadLayout(pugi::xml_node primitive, const CCornerLayout& vertexInputs) const;
    CCornerLayout ReadVertexInputs(pugi::xml_node vertices) const;
    void ReadPrimitive(pugi::xml_node primitive, CPrimitiveKind kind, const CCornerLayout& vertexInputs);
    const CFirstVertex* FirstVertexEntry(const std::vector<int32_t>& indices, int64_t group, const CCornerLayout& layout,
                                         int64_t positions) const;
    int32_t VertexFor(const CVertexKey& key);
    void BuildArrays(std::string_view verticesId);

    CColladaDocument& m_document;
    CGeometry& m_geometry;
    CGeometryInfo& m_info;
    std::vector<CSource> m_sources;
    std::vector<CVertexKey> m_vertices;
    std::vector<CFirstVertex> m_firstVertexAt;  // per position
    std::vector<int32_t> m_nextVertex;          // per vertex: the next one of the same position, or -1
    int64_t m_firstSourceOf[ATTRIBUTE_COUNT] = {-1, -1, -1};
    std::vector<CPolygonData*> m_polygons;
    int32_t m_positionSource = -1;
};

void CGeometryReader::ReadSources(pugi::xml_node mesh) {
    std::string scratch;
    for (const pugi::xpath_node& node : SOURCES.SelectNodes(mesh)) {
        pugi::xml_node source = node.node();
        CSource& read = m_sources.emplace_back();
        read.m_id = RequireAttribute(source, "id");
        pugi::xml_node floatArray = FLOAT_ARRAY.SelectSingle(source);
        if (!floatArray) continue;  // a Name_array or IDREF_array source has no numbers for vertices
        int32_t count = RequireIntAttribute(floatArray, "count");
        if (count < 1) continue;
        pugi::xml_node accessor = RequireSingle(source, ACCESSOR);
        std::string_view strideText;
        // A missing stride reads as 0: such a source has no tuples.
        read.m_stride = FindAttribute(accessor, "stride", strideText) ? std::max(ParseIntText(strideText), 0) : 0;
        m_document.ReadFloatList(floatArray, count, read.m_values);
        m_document.Charge(static_cast<int64_t>(read.m_values.size() * sizeof(float)));
    }
}

int64_t CGeometryReader::SourceNamed(std::string_view id) const {
    for (size_t i = 0; i < m_sources.size(); ++i)
        if (m_sources[i].m_id == id) return static_cast<int64_t>(i);
    return -1;
}

// The lowest texture-coordinate set wins (an absent set counts as 0; among
// equal sets the first input).
struct CTexcoordChoice {
    int64_t m_set = INT64_MAX;
    bool Better(pugi::xml_node input) {
        std::string_view text;
        int64_t set = FindAttribute(input, "set", text) ? ParseIntText(text) : 0;
        if (set >= m_set) return false;
        m_set = set;
        return true;
    }
};

CCornerLayout CGeometryReader::ReadVertexInputs(pugi::xml_node vertices) const {
    CCornerLayout layout;
    CTexcoordChoice texcoord;
    bool first = true;
    for (const pugi::xpath_node& node : INPUTS.SelectNodes(vertices)) {
        pugi::xml_node input = node.node();
        std::string_view semantic;
        FindAttribute(input, "semantic", semantic);
        int64_t source = SourceNamed(ReferencedId(RequireAttribute(input, "source")));
        // The first input gives the positions whatever its semantic says.
        if (first) layout.m_positionSource = source;
        else if (semantic == "NORMAL") layout.m_attributes[NORMAL].m_source = source;
        else if (semantic == "TEXCOORD" && texcoord.Better(input)) layout.m_attributes[TEXCOORD].m_source = source;
        else if (semantic == "COLOR") layout.m_attributes[COLOR].m_source = source;
        first = false;
    }
    return layout;
}

CCornerLayout CGeometryReader::ReadLayout(pugi::xml_node primitive, const CCornerLayout& vertexInputs) const {
    CCornerLayout layout = vertexInputs;
    CTexcoordChoice texcoord;
    int64_t largest = 0;
    for (const pugi::xpath_node& node : INPUTS.SelectNodes(primitive)) {
        pugi::xml_node input = node.node();
        std::string_view semantic = RequireAttribute(input, "semantic");
        std::string_view sourceId = ReferencedId(RequireAttribute(input, "source"));
        // A negative offset names no index: such an input feeds nothing. A huge
        // one makes corners longer than any list: none is complete.
        int64_t offset = std::min<int64_t>(RequireIntAttribute(input, "offset"), 1 << 16);
        if (offset < 0) continue;
        largest = std::max(largest, offset);
        CAttributeInput own{SourceNamed(sourceId), offset};
        if (semantic == "VERTEX") layout.m_vertexOffset = offset;
        else if (semantic == "NORMAL") layout.m_attributes[NORMAL] = own;
        else if (semantic == "TEXCOORD" && texcoord.Better(input)) layout.m_attributes[TEXCOORD] = own;
        else if (semantic == "COLOR") layout.m_attributes[COLOR] = own;
    }
    layout.m_groupSize = largest + 1;
    return layout;
}

int32_t CGeometryReader::VertexFor(const CVertexKey& key) {
    CFirstVertex& first = m_firstVertexAt[static_cast<size_t>(key.m_position)];
    if (first.m_vertex >= 0 && first.m_key == key) return first.m_vertex;
    for (int32_t v = first.m_vertex; v >= 0; v = m_nextVertex[static_cast<size_t>(v)])
        if (m_vertices[static_cast<size_t>(v)] == key) return v;
    // New vertices go to the front of their position's chain; the table keeps the first made.
    int32_t added = static_cast<int32_t>(m_vertices.size());
    m_vertices.push_back(key);
    if (first.m_vertex < 0) {
        first.m_key = key;
        first.m_vertex = added;
        m_nextVertex.push_back(-1);
    } else {
        m_nextVertex.push_back(m_nextVertex[static_cast<size_t>(first.m_vertex)]);
        m_nextVertex[static_cast<size_t>(first.m_vertex)] = added;
    }
    return added;
}

// The table entry that a corner will look up, or null when it names no position.
const CFirstVertex* CGeometryReader::FirstVertexEntry(const std::vector<int32_t>& indices, int64_t group,
                                                      const CCornerLayout& layout, int64_t positions) const {
    int32_t position = indices[static_cast<size_t>(group * layout.m_groupSize + layout.m_vertexOffset)];
    return position >= 0 && position < positions ? &m_firstVertexAt[static_cast<size_t>(position)] : nullptr;
}

void CGeometryReader::ReadPrimitive(pugi::xml_node primitive, CPrimitiveKind kind, const CCornerLayout& vertexInputs) {
    std::unique_ptr<CPolygonData> polygons = NewRecord<CPolygonData>(m_document);
    std::string_view material;
    if (FindAttribute(primitive, "material", material)) AssignUtf8(polygons->m_materialId, material);
    CCornerLayout layout = ReadLayout(primitive, vertexInputs);
    std::vector<int32_t>& indices = m_document.EmptyIntScratch();
    std::vector<int64_t> corners;
    TriangulatePrimitive(m_document, primitive, kind, layout.m_groupSize, indices, corners);

    const int64_t positions = layout.m_positionSource >= 0 ? m_sources[layout.m_positionSource].TupleCount() : 0;
    std::vector<int32_t> vertexNumbers;
    vertexNumbers.reserve(corners.size());
    // Most corners repeat a vertex; a new one per position is the usual growth.
    const size_t expected = m_vertices.size() + static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(corners.size()), positions));
    m_vertices.reserve(expected);
    m_nextVertex.reserve(expected);
    for (size_t t = 0; t + 2 < corners.size() && layout.m_vertexOffset >= 0; t += 3) {
        // Positions come in any order and a large mesh's table is bigger than
        // the caches: the entries of the corners further on are fetched ahead.
        for (size_t c = t + PREFETCH_DISTANCE; c < t + PREFETCH_DISTANCE + 3 && c < corners.size(); ++c)
            if (const CFirstVertex* ahead = FirstVertexEntry(indices, corners[c], layout, positions)) __builtin_prefetch(ahead);
        bool whole = true;
        CVertexKey keys[3];
        for (int c = 0; c < 3; ++c) {
            const int32_t* group = indices.data() + corners[t + c] * layout.m_groupSize;
            CVertexKey& key = keys[c];
            key.m_position = group[layout.m_vertexOffset];
            // A triangle with a corner that names no position cannot be drawn.
            whole = whole && key.m_position >= 0 && key.m_position < positions;
            for (int a = 0; a < ATTRIBUTE_COUNT; ++a) {
                const CAttributeInput& input = layout.m_attributes[a];
                key.m_source[a] = static_cast<int32_t>(input.m_source);
                key.m_index[a] = input.m_source < 0 ? -1 : input.m_offset < 0 ? key.m_position : group[input.m_offset];
                if (input.m_source >= 0 && m_firstSourceOf[a] < 0) m_firstSourceOf[a] = input.m_source;
            }
        }
        if (!whole) continue;
        for (const CVertexKey& key : keys) vertexNumbers.push_back(VertexFor(key));
    }
    m_document.Charge(static_cast<int64_t>(vertexNumbers.size() * sizeof(int32_t)));
    polygons->m_vertexIndices->AppendRange(vertexNumbers.data(), static_cast<int64_t>(vertexNumbers.size()));
    m_polygons.push_back(polygons.get());
    m_geometry.m_polygons->AppendPointer(polygons.release());
}

// The tuple `index` of a source, `width` floats: missing components are 0
// (a colour's alpha 1), a missing tuple all 0.
template <int WIDTH> void CopyTuple(const std::vector<CSource>& sources, int32_t source, int32_t index, float* out) {
    for (int i = 0; i < WIDTH; ++i) out[i] = i == 3 ? 1.0f : 0.0f;
    if (source < 0) return;
    const CSource& from = sources[static_cast<size_t>(source)];
    if (index < 0 || index >= from.TupleCount()) return;
    const float* tuple = from.m_values.data() + index * from.m_stride;
    for (int i = 0; i < WIDTH; ++i)  // a fixed count: no call per tuple
        if (i < from.m_stride) out[i] = tuple[i];
}

CFloatArray* NewArray(CColladaDocument& document, std::string_view id, int width, int64_t tuples) {
    std::unique_ptr<CFloatArray> array = NewRecord<CFloatArray>(document);
    AssignUtf8(array->m_id, id);
    document.Charge(tuples * width * int64_t{sizeof(float)});
    array->m_values->Destroy();
    array->m_values = CArray::Create(width * int64_t{sizeof(float)});
    array->m_values->AppendRange(nullptr, tuples);
    return array.release();
}

void CGeometryReader::BuildArrays(std::string_view verticesId) {
    const int64_t count = static_cast<int64_t>(m_vertices.size());
    m_geometry.m_vertexCount = static_cast<int32_t>(count);
    m_info.m_positionOfVertex.resize(m_vertices.size());
    for (size_t v = 0; v < m_vertices.size(); ++v) m_info.m_positionOfVertex[v] = m_vertices[v].m_position;
    if (count == 0) return;

    CFloatArray* positions = NewArray(m_document, verticesId, 3, count);
    m_geometry.m_floatArrays->AppendPointer(positions);
    CFloatArray* attributes[ATTRIBUTE_COUNT] = {};
    for (int a = 0; a < ATTRIBUTE_COUNT; ++a) {
        if (m_firstSourceOf[a] < 0) continue;
        attributes[a] = NewArray(m_document, m_sources[static_cast<size_t>(m_firstSourceOf[a])].m_id, ATTRIBUTE_WIDTH[a], count);
        m_geometry.m_floatArrays->AppendPointer(attributes[a]);
    }
    static_assert(ATTRIBUTE_WIDTH[NORMAL] == 3 && ATTRIBUTE_WIDTH[TEXCOORD] == 2 && ATTRIBUTE_WIDTH[COLOR] == 4);
    auto out = [](CFloatArray* array, int64_t v) { return reinterpret_cast<float*>(array->m_values->Get(v)); };
    for (int64_t v = 0; v < count; ++v) {
        const CVertexKey& key = m_vertices[static_cast<size_t>(v)];
        CopyTuple<3>(m_sources, m_positionSource, key.m_position, out(positions, v));
        if (attributes[NORMAL]) CopyTuple<3>(m_sources, key.m_source[NORMAL], key.m_index[NORMAL], out(attributes[NORMAL], v));
        if (attributes[TEXCOORD])
            CopyTuple<2>(m_sources, key.m_source[TEXCOORD], key.m_index[TEXCOORD], out(attributes[TEXCOORD], v));
        if (attributes[COLOR]) CopyTuple<4>(m_sources, key.m_source[COLOR], key.m_index[COLOR], out(attributes[COLOR], v));
    }
    for (CPolygonData* polygons : m_polygons) {
        AssignUtf8(polygons->m_vertexSourceId, verticesId);
        CArray* streams[ATTRIBUTE_COUNT] = {polygons->m_normalIndices, polygons->m_texcoordIndices, polygons->m_colorIndices};
        for (int a = 0; a < ATTRIBUTE_COUNT; ++a) {
            if (attributes[a] == nullptr) continue;
            m_document.Charge(polygons->m_vertexIndices->m_count * int64_t{sizeof(int32_t)});
            streams[a]->AppendRange(polygons->m_vertexIndices->m_data, polygons->m_vertexIndices->m_count);
        }
        if (attributes[NORMAL] != nullptr) polygons->m_normalSourceId = attributes[NORMAL]->m_id;
        if (attributes[COLOR] != nullptr) polygons->m_colorSourceId = attributes[COLOR]->m_id;
        if (attributes[TEXCOORD] != nullptr) {
            constexpr int64_t FIRST_ID_ROOM = 101;  // the list of ids is made with room for a hundred
            m_document.Charge(FIRST_ID_ROOM * int64_t{sizeof(CText)});
            polygons->AppendTexcoordSourceId(attributes[TEXCOORD]->m_id);
        }
    }
}

void CGeometryReader::Read(pugi::xml_node mesh) {
    ReadSources(mesh);
    pugi::xml_node vertices = RequireSingle(mesh, VERTICES);
    RequireAttribute(RequireSingle(vertices, INPUTS), "source");
    CCornerLayout vertexInputs = ReadVertexInputs(vertices);
    m_positionSource = static_cast<int32_t>(vertexInputs.m_positionSource);
    if (vertexInputs.m_positionSource >= 0) {
        const int64_t positions = m_sources[static_cast<size_t>(vertexInputs.m_positionSource)].TupleCount();
        m_document.Charge(positions * int64_t{sizeof(CFirstVertex)});
        m_firstVertexAt.assign(static_cast<size_t>(positions), CFirstVertex());
    }
    for (pugi::xml_node child : mesh.children()) {
        CPrimitiveKind kind = PrimitiveKind(child.name());
        if (kind == CPrimitiveKind::None) continue;
        if (kind == CPrimitiveKind::Lines) {
            m_document.Notice(std::string("<") + child.name() + "> skipped: only surfaces are drawn");
            continue;
        }
        ReadPrimitive(child, kind, vertexInputs);
    }
    BuildArrays(RequireAttribute(vertices, "id"));
}

}  // namespace

bool ImportColladaGeometries(CModelData& model, CColladaDocument& document, std::string& stopReason) {
    return RunStep(stopReason, [&] {
        for (const pugi::xpath_node& element : GEOMETRIES.SelectNodes(document.Document())) {
            std::unique_ptr<CGeometry> geometry = NewRecord<CGeometry>(document);
            std::string_view id = RequireAttribute(element.node(), "id");
            AssignUtf8(geometry->m_id, id);
            pugi::xml_node mesh = RequireSingle(element.node(), MESH);
            CGeometryInfo info;
            info.m_geometry = geometry.get();
            CGeometryReader(document, *geometry, info).Read(mesh);
            model.m_geometries->AppendPointer(geometry.release());
            document.Index().m_geometriesById.emplace(id, std::move(info));
        }
    });
}

}  // namespace collada
