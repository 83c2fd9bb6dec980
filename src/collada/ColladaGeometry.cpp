// Geometries: every mesh of library_geometries into a CGeometry, its sources
// into float arrays of pairs or triples, each polylist (or, without any,
// each triangles element) into one CPolygonData with four index streams.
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
const CPath INPUT("input");
const CPath INPUTS("input");
const CPath FLOAT_ARRAY("float_array");
const CPath ACCESSOR("technique_common/accessor");
const CPath POLYLISTS("polylist");
const CPath TRIANGLES("triangles");
const CPath PRIMITIVE_INDICES("p");

// The float array of one source, packed into tuples of `stride` floats (2 or
// 3). An incomplete last tuple is dropped; any other stride, or no complete
// tuple, leaves the array without values.
void PackValues(CColladaDocument& document, CFloatArray& array, const std::vector<float>& values, int32_t stride) {
    if (stride != 2 && stride != 3) return;
    int64_t tuples = static_cast<int64_t>(values.size()) / stride;
    if (tuples < 1) return;
    document.Charge(tuples * stride * int64_t{sizeof(float)});
    CArray* packed = CArray::Create(stride * int64_t{sizeof(float)});
    packed->AppendRange(values.data(), tuples);
    array.m_values->Destroy();
    array.m_values = packed;
}

struct CPositionSource {
    std::string_view m_sourceId;    // what the vertices' first input names
    std::string_view m_verticesId;  // the name the positions are stored under
};

void ReadSource(CColladaDocument& document, CGeometry& geometry, pugi::xml_node source, const CPositionSource& position) {
    std::unique_ptr<CFloatArray> array = NewRecord<CFloatArray>(document);
    std::string_view id = RequireAttribute(source, "id");
    bool isPosition = id == position.m_sourceId;
    AssignUtf8(array->m_id, isPosition ? position.m_verticesId : id);

    pugi::xml_node floatArray = RequireSingle(source, FLOAT_ARRAY);
    int32_t count = RequireIntAttribute(floatArray, "count");
    if (count < 1) return;
    pugi::xml_node accessor = RequireSingle(source, ACCESSOR);
    std::string_view strideText;
    // A missing stride reads as 0: such a source has no tuples and no vertices.
    int32_t stride = FindAttribute(accessor, "stride", strideText) ? ParseIntText(strideText) : 0;

    std::string scratch;
    std::vector<float>& values = document.EmptyFloatScratch();
    ParseFloatList(ElementText(floatArray, scratch), count, values);
    if (isPosition) geometry.m_vertexCount = stride > 0 ? static_cast<int32_t>(values.size() / stride) : 0;
    PackValues(document, *array, values, stride);
    geometry.m_floatArrays->AppendPointer(array.release());
}

// Offsets of the four streams within one corner; -1 for a stream without input.
struct CCornerLayout {
    int64_t m_vertex = -1;
    int64_t m_normal = -1;
    int64_t m_texcoord = -1;
    int64_t m_color = -1;
    int64_t m_largest = 0;
};

CCornerLayout ReadInputs(CColladaDocument& document, pugi::xml_node primitive, CPolygonData& polygons) {
    CCornerLayout layout;
    for (const pugi::xpath_node& node : INPUTS.SelectNodes(primitive)) {
        pugi::xml_node input = node.node();
        std::string_view semantic = RequireAttribute(input, "semantic");
        std::string_view source = ReferencedId(RequireAttribute(input, "source"));
        int64_t offset = RequireIntAttribute(input, "offset");
        if (semantic == "VERTEX") {
            AssignUtf8(polygons.m_vertexSourceId, source);
            layout.m_vertex = offset;
        } else if (semantic == "NORMAL") {
            AssignUtf8(polygons.m_normalSourceId, source);
            layout.m_normal = offset;
        } else if (semantic == "TEXCOORD") {
            CText id;
            AssignUtf8(id, source);
            // The list of ids is made with room for a hundred of them.
            constexpr int64_t FIRST_ID_ROOM = 101;
            document.Charge((polygons.TexcoordSourceCount() == 0 ? FIRST_ID_ROOM : 1) * int64_t{sizeof(CText)});
            polygons.AppendTexcoordSourceId(id);
            layout.m_texcoord = offset;  // the last set feeds the index stream
        } else if (semantic == "COLOR") {
            AssignUtf8(polygons.m_colorSourceId, source);
            layout.m_color = offset;
        }
        layout.m_largest = std::max(layout.m_largest, offset);
    }
    return layout;
}

// Splits the index list into corners of largest offset + 1 indices; an
// incomplete last corner is dropped, so the streams always run in step.
void SplitCorners(CColladaDocument& document, const std::vector<int32_t>& indices, const CCornerLayout& layout,
                  CPolygonData& polygons) {
    const int64_t stride = layout.m_largest + 1;
    const int64_t corners = static_cast<int64_t>(indices.size()) / stride;
    if (corners < 1) return;
    struct CStream {
        int64_t m_offset;
        CArray* m_out;
    };
    const CStream streams[] = {{layout.m_vertex, polygons.m_vertexIndices},
                               {layout.m_normal, polygons.m_normalIndices},
                               {layout.m_texcoord, polygons.m_texcoordIndices},
                               {layout.m_color, polygons.m_colorIndices}};
    for (const CStream& stream : streams) {
        if (stream.m_offset < 0) continue;
        document.Charge(corners * int64_t{sizeof(int32_t)});
        stream.m_out->AppendRange(nullptr, corners);
        int32_t* out = reinterpret_cast<int32_t*>(stream.m_out->Get(stream.m_out->m_count - corners));
        const int32_t* in = indices.data() + stream.m_offset;
        for (int64_t corner = 0; corner < corners; ++corner) out[corner] = in[corner * stride];
    }
}

void ReadPrimitive(CColladaDocument& document, CGeometry& geometry, pugi::xml_node primitive) {
    std::unique_ptr<CPolygonData> polygons = NewRecord<CPolygonData>(document);
    std::string_view material;
    if (FindAttribute(primitive, "material", material)) AssignUtf8(polygons->m_materialId, material);
    CCornerLayout layout = ReadInputs(document, primitive, *polygons);
    RequireAttribute(primitive, "count");
    std::string scratch;
    std::vector<int32_t>& indices = document.EmptyIntScratch();
    ParseIntList(ElementText(RequireSingle(primitive, PRIMITIVE_INDICES), scratch), INT64_MAX, indices);
    SplitCorners(document, indices, layout, *polygons);
    geometry.m_polygons->AppendPointer(polygons.release());
}

void ReadGeometry(CModelData& model, CColladaDocument& document, pugi::xml_node element) {
    std::unique_ptr<CGeometry> geometry = NewRecord<CGeometry>(document);
    AssignUtf8(geometry->m_id, RequireAttribute(element, "id"));
    pugi::xml_node mesh = RequireSingle(element, MESH);
    pugi::xpath_node_set sources = SOURCES.SelectNodes(mesh);
    pugi::xml_node vertices = RequireSingle(mesh, VERTICES);
    pugi::xml_node positionInput = RequireSingle(vertices, INPUT);
    CPositionSource position{ReferencedId(RequireAttribute(positionInput, "source")), RequireAttribute(vertices, "id")};
    for (const pugi::xpath_node& source : sources) ReadSource(document, *geometry, source.node(), position);

    pugi::xpath_node_set primitives = POLYLISTS.SelectNodes(mesh);
    if (primitives.empty()) primitives = TRIANGLES.SelectNodes(mesh);
    for (const pugi::xpath_node& primitive : primitives) ReadPrimitive(document, *geometry, primitive.node());
    model.m_geometries->AppendPointer(geometry.release());
}

}  // namespace

bool ImportColladaGeometries(CModelData& model, CColladaDocument& document, std::string& stopReason) {
    return RunStep(stopReason, [&] {
        for (const pugi::xpath_node& geometry : GEOMETRIES.SelectNodes(document.Document()))
            ReadGeometry(model, document, geometry.node());
    });
}

}  // namespace collada
