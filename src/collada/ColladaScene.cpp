/*
 * Places each instanced mesh in the model. PlaceInstances resolves every instance to a geometry,
 * going through the controller's skin source when the instance names a controller. It counts
 * placements per geometry so that all but the last work on a deep copy charged to the budget.
 * PlaceOne rebinds material symbols and, unless a controller places a skinned geometry, bakes the
 * node's world matrix into positions and normals, binding animated nodes rigidly to a palette
 * bone. Palette slots live in the document's index, so a bone joins the palette only once.
 */
#include "collada/ColladaScene.h"

#include "collada/ColladaRecords.h"
#include "collada/ColladaTransforms.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

namespace collada {
namespace {

const CPath BOUND_MATERIALS("bind_material/technique_common/instance_material");
const CPath SKIN("skin");

constexpr char16_t DEFAULT_MATERIAL_ID[] = u"ColladaDefaultMaterial";
constexpr float DEFAULT_GREY = 0.6f;

CGeometryInfo* InstancedGeometry(CColladaIndex& index, const CInstance& instance) {
    std::string_view url;
    // An instance with no url, or whose controller, skin source or geometry id is not indexed,
    // yields nullptr and is skipped by PlaceInstances.
    if (!FindAttribute(instance.m_element, "url", url)) return nullptr;
    std::string_view geometryId = ReferencedId(url);
    if (instance.m_controller) {
        auto controller = index.m_controllersById.find(geometryId);
        if (controller == index.m_controllersById.end()) return nullptr;
        pugi::xml_node skin = SKIN.SelectSingle(controller->second);
        if (!skin || !FindAttribute(skin, "source", url)) return nullptr;
        geometryId = ReferencedId(url);
    }
    auto found = index.m_geometriesById.find(geometryId);
    return found == index.m_geometriesById.end() ? nullptr : &found->second;
}

CArray* CopyArray(CColladaDocument& document, const CArray* from) {
    // The charge comes before the copy is created, so a budget that cannot pay stops the import
    // before anything is allocated.
    document.Charge(assets::Footprint(from));
    CArray* copy = CArray::Create(from->m_recordSize);
    copy->AppendRange(from->m_data, from->m_count);
    return copy;
}

void ReplaceArray(CArray*& target, CArray* copy) {
    // The array that NewRecord gave the new record is destroyed and replaced, so the record holds
    // only the copy.
    target->Destroy();
    target = copy;
}

// A copy of a geometry for a further placement (not yet in the model).
std::unique_ptr<CGeometry> CopyGeometry(CColladaDocument& document, const CGeometry& from) {
    std::unique_ptr<CGeometry> copy = NewRecord<CGeometry>(document);
    copy->m_id = from.m_id;
    std::copy_n(from.m_bindShapeMatrix, 16, copy->m_bindShapeMatrix);
    copy->m_vertexCount = from.m_vertexCount;
    for (int64_t i = 0; i < from.m_floatArrays->m_count; ++i) {
        const CFloatArray* array = from.m_floatArrays->PointerAt<CFloatArray>(i);
        std::unique_ptr<CFloatArray> arrayCopy = NewRecord<CFloatArray>(document);
        arrayCopy->m_id = array->m_id;
        ReplaceArray(arrayCopy->m_values, CopyArray(document, array->m_values));
        copy->m_floatArrays->AppendPointer(arrayCopy.release());
    }
    for (int64_t i = 0; i < from.m_polygons->m_count; ++i) {
        const CPolygonData* polygons = from.m_polygons->PointerAt<CPolygonData>(i);
        std::unique_ptr<CPolygonData> polygonsCopy = NewRecord<CPolygonData>(document);
        polygonsCopy->m_materialId = polygons->m_materialId;
        polygonsCopy->m_vertexSourceId = polygons->m_vertexSourceId;
        polygonsCopy->m_normalSourceId = polygons->m_normalSourceId;
        polygonsCopy->m_colorSourceId = polygons->m_colorSourceId;
        ReplaceArray(polygonsCopy->m_vertexIndices, CopyArray(document, polygons->m_vertexIndices));
        ReplaceArray(polygonsCopy->m_normalIndices, CopyArray(document, polygons->m_normalIndices));
        ReplaceArray(polygonsCopy->m_texcoordIndices, CopyArray(document, polygons->m_texcoordIndices));
        ReplaceArray(polygonsCopy->m_colorIndices, CopyArray(document, polygons->m_colorIndices));
        for (int64_t t = 0; t < polygons->TexcoordSourceCount(); ++t) {
            document.Charge((t == 0 ? 101 : 1) * int64_t{sizeof(CText)});
            polygonsCopy->AppendTexcoordSourceId(*polygons->TexcoordSourceId(t));
        }
        copy->m_polygons->AppendPointer(polygonsCopy.release());
    }
    if (from.m_weights != nullptr) {
        // Each weight row holds BONE_PAIRS_PER_ROW pairs, so the copy spans m_weightCount times
        // that many pairs.
        const int64_t pairs = int64_t{from.m_weightCount} * BONE_PAIRS_PER_ROW;
        document.Charge(pairs * int64_t{sizeof(CBoneWeight)});
        copy->m_weights = new CBoneWeight[static_cast<size_t>(pairs)];
        std::copy_n(from.m_weights, pairs, copy->m_weights);
        copy->m_weightCount = from.m_weightCount;
    }
    return copy;
}

// The float array the first polygon data names for one stream.
CFloatArray* StreamArray(CGeometry& geometry, const CText& id) {
    return id.IsEmpty() ? nullptr : geometry.FindFloatArray(id.View());
}

void TransformTuples(CFloatArray* array, const CMatrix& m, float w, bool normalise) {
    if (array == nullptr || array->TupleSize() != 3) return;
    for (int64_t i = 0; i < array->m_values->m_count; ++i) {
        float* tuple = reinterpret_cast<float*>(array->m_values->Get(i));
        float in[4] = {tuple[0], tuple[1], tuple[2], w};
        float out[4];
        matrix::TransformRow(in, m, out);
        // Positions pass w = 1 so the translation moves them. Normals pass w = 0 and are rescaled
        // to unit length, e.g. (0, 2, 0) becomes (0, 1, 0). A zero or NaN length leaves the
        // transformed values undivided.
        float length = normalise ? std::sqrt(out[0] * out[0] + out[1] * out[1] + out[2] * out[2]) : 1.0f;
        if (!(length > 0.0f)) length = 1.0f;
        for (int c = 0; c < 3; ++c) tuple[c] = out[c] / length;
    }
}

float Determinant3(const CMatrix& m) {
    const float* e = m.m_elements;
    // Only the upper-left 3x3 is used, and a negative value means the matrix mirrors: a scale of
    // (-1, 1, 1) gives -1.
    return e[0] * (e[5] * e[10] - e[6] * e[9]) - e[1] * (e[4] * e[10] - e[6] * e[8]) + e[2] * (e[4] * e[9] - e[5] * e[8]);
}

// Swaps the second and third corner of every triangle in every stream.
void TurnTriangles(CGeometry& geometry) {
    for (int64_t i = 0; i < geometry.m_polygons->m_count; ++i) {
        CPolygonData* polygons = geometry.m_polygons->PointerAt<CPolygonData>(i);
        // All four index streams are swapped alike, so each corner keeps its position, normal,
        // texture and colour indices together. A trailing incomplete triangle in a stream is left
        // alone.
        for (CArray* stream : {polygons->m_vertexIndices, polygons->m_normalIndices, polygons->m_texcoordIndices, polygons->m_colorIndices})
            for (int64_t corner = 0; corner + 2 < stream->m_count; corner += 3)
                std::swap(*stream->GetAs<int32_t>(corner + 1), *stream->GetAs<int32_t>(corner + 2));
    }
}

// Positions and normals into the world of `world` (row-vector form).
void BakeTransform(CGeometry& geometry, const CMatrix& world) {
    // The sets hold each array once, because several polygon data can name the same source and
    // transforming it twice would move it twice.
    std::unordered_set<const CFloatArray*> positions, normals;
    for (int64_t i = 0; i < geometry.m_polygons->m_count; ++i) {
        CPolygonData* polygons = geometry.m_polygons->PointerAt<CPolygonData>(i);
        if (CFloatArray* array = StreamArray(geometry, polygons->m_vertexSourceId)) positions.insert(array);
        if (CFloatArray* array = StreamArray(geometry, polygons->m_normalSourceId)) normals.insert(array);
    }
    CMatrix inverse;
    // The inverse transpose keeps normals perpendicular under non-uniform scale. A singular world
    // falls back to the world matrix itself.
    CMatrix normalMatrix = matrix::Invert(world, &inverse) ? matrix::Transpose(inverse) : world;
    for (const CFloatArray* array : positions) TransformTuples(const_cast<CFloatArray*>(array), world, 1.0f, false);
    for (const CFloatArray* array : normals) TransformTuples(const_cast<CFloatArray*>(array), normalMatrix, 0.0f, true);
    if (Determinant3(world) < 0.0f) TurnTriangles(geometry);
}

// Every vertex follows one bone with weight 1.
void BindRigidly(CColladaDocument& document, CGeometry& geometry, int64_t slot) {
    // A negative vertex count clamps to zero rows, which leaves m_weights null and m_weightCount
    // 0.
    const int64_t rows = std::max(geometry.m_vertexCount, 0);
    document.Charge(rows * BONE_PAIRS_PER_ROW * int64_t{sizeof(CBoneWeight)});
    delete[] geometry.m_weights;
    geometry.m_weights = rows > 0 ? new CBoneWeight[static_cast<size_t>(rows * BONE_PAIRS_PER_ROW)]() : nullptr;
    geometry.m_weightCount = static_cast<int32_t>(rows);
    // Value-initialisation zeroes every pair; only the first pair of each row is then set to
    // (slot, 1).
    for (int64_t row = 0; row < rows; ++row) geometry.m_weights[row * BONE_PAIRS_PER_ROW] = CBoneWeight{static_cast<float>(slot), 1.0f};
}

void DropWeights(CGeometry& geometry) {
    delete[] geometry.m_weights;
    geometry.m_weights = nullptr;
    geometry.m_weightCount = 0;
    SetIdentity(geometry.m_bindShapeMatrix);
}

void BindMaterials(CGeometry& geometry, pugi::xml_node instance) {
    std::unordered_map<std::u16string, CText> targets;
    for (const pugi::xpath_node& bound : BOUND_MATERIALS.SelectNodes(instance)) {
        std::string_view symbol, target;
        // An instance_material lacking either attribute is skipped. For a repeated symbol, emplace
        // keeps the first target.
        if (!FindAttribute(bound.node(), "symbol", symbol) || !FindAttribute(bound.node(), "target", target)) continue;
        CText symbolText, targetText;
        AssignUtf8(symbolText, symbol);
        AssignUtf8(targetText, ReferencedId(target));
        targets.emplace(std::u16string(symbolText.View()), targetText);
    }
    if (targets.empty()) return;
    for (int64_t i = 0; i < geometry.m_polygons->m_count; ++i) {
        CPolygonData* polygons = geometry.m_polygons->PointerAt<CPolygonData>(i);
        // Polygons whose material id is not a bound symbol keep their id; FillMissingMaterials may
        // later give that name a grey material.
        auto found = targets.find(std::u16string(polygons->m_materialId.View()));
        if (found != targets.end()) polygons->m_materialId = found->second;
    }
}

void PlaceOne(CModelData& model, CColladaDocument& document, const CInstance& instance, CGeometry& geometry, bool skinned) {
    BindMaterials(geometry, instance.m_element);
    if (instance.m_controller && skinned) return;  // the joints place a skinned mesh
    // A skinned geometry reached through <instance_geometry> loses its weights and is then baked
    // like a static mesh. If its node is animated, it is bound rigidly below.
    if (skinned) {
        DropWeights(geometry);  // a skinned mesh placed as a plain one shows as it was bound
        document.Notice("a skinned geometry placed by <instance_geometry> is shown unskinned");
    }
    CMatrix world;
    std::copy_n(instance.m_world, 16, world.m_elements);
    BakeTransform(geometry, world);
    // The same world used for baking goes to JoinPaletteAsRigidBone, which makes it the bone's
    // inverse bind unless a skin or an earlier call already set one.
    if (instance.m_animated) BindRigidly(document, geometry, JoinPaletteAsRigidBone(model, document, instance.m_node, world));
}

// Polygons whose material no record names get a neutral grey one under the
// name they give (or "ColladaDefaultMaterial" when they name none).
void FillMissingMaterials(CModelData& model, CColladaDocument& document) {
    std::unordered_set<std::u16string> names;
    for (int64_t i = 0; i < model.m_materials->m_count; ++i) names.emplace(model.m_materials->PointerAt<CMaterial>(i)->m_name.View());
    for (int64_t g = 0; g < model.m_geometries->m_count; ++g) {
        CGeometry* geometry = model.m_geometries->PointerAt<CGeometry>(g);
        for (int64_t i = 0; i < geometry->m_polygons->m_count; ++i) {
            CPolygonData* polygons = geometry->m_polygons->PointerAt<CPolygonData>(i);
            if (polygons->m_materialId.IsEmpty()) polygons->m_materialId.Assign(DEFAULT_MATERIAL_ID);
            // emplace fails for a name already known, so each missing name gets one grey material,
            // however many polygon data use it, and existing materials are never shadowed.
            if (!names.emplace(polygons->m_materialId.View()).second) continue;
            std::unique_ptr<CMaterial> grey = NewRecord<CMaterial>(document);
            grey->m_name = polygons->m_materialId;
            grey->m_diffuse[0] = grey->m_diffuse[1] = grey->m_diffuse[2] = DEFAULT_GREY;
            grey->m_diffuse[3] = 1.0f;
            model.m_materials->AppendPointer(grey.release());
        }
    }
}

}  // namespace

void ReservePaletteOrigin(CModelData& model, CColladaDocument& document) {
    // Only an empty palette gets the origin, so it always sits at position 0 and later calls do
    // nothing.
    if (model.m_bones->m_count > 0) return;
    std::unique_ptr<CBone> origin = NewRecord<CBone>(document);
    // Named so that a converted .mdl keeps it in its palette; no joint is
    // found by this name (joints are looked up among the skins' joints only).
    origin->m_name.Assign(PALETTE_ORIGIN_NAME);
    model.m_bones->AppendPointer(origin.release());
}

int64_t JoinPaletteAsRigidBone(CModelData& model, CColladaDocument& document, CBone* bone, const CMatrix& world) {
    CColladaIndex& index = document.Index();
    auto known = index.m_paletteSlots.find(bone);
    // A bone already in the palette returns its first slot, and the world of any later call is
    // ignored.
    if (known != index.m_paletteSlots.end()) return known->second;
    ReservePaletteOrigin(model, document);
    // A bone a skin has bound keeps that skin's inverse bind matrix. A singular world also leaves
    // it unchanged.
    if (index.m_skinBound.count(bone) == 0) {
        CMatrix inverse;
        if (matrix::Invert(world, &inverse)) ToFileOrder(inverse, bone->m_invBindMatrix);
    }
    // The slot is the count before appending, and since the origin was reserved above it is at
    // least 1.
    const int64_t slot = model.m_bones->m_count;
    model.m_bones->AppendPointer(bone);
    index.m_paletteSlots.emplace(bone, slot);
    // A bone without id still gets a slot but cannot be found through m_paletteById.
    if (!bone->m_id.IsEmpty()) index.m_paletteById.emplace(bone->m_id.View(), bone);
    return slot;
}

void PlaceInstances(CModelData& model, CColladaDocument& document) {
    CColladaIndex& index = document.Index();
    std::unordered_map<const CGeometryInfo*, int64_t> remaining;
    std::vector<CGeometryInfo*> targets;
    for (const CInstance& instance : index.m_instances) {
        CGeometryInfo* info = InstancedGeometry(index, instance);
        targets.push_back(info);
        // targets stays parallel to m_instances, null entries included, so the second loop can
        // read it by position.
        if (info != nullptr) ++remaining[info];
    }
    for (size_t i = 0; i < index.m_instances.size(); ++i) {
        CGeometryInfo* info = targets[i];
        if (info == nullptr) continue;
        // Every placement but the last works on a copy, so each starts from the document's geometry.
        if (--remaining[info] > 0) {
            std::unique_ptr<CGeometry> copy = CopyGeometry(document, *info->m_geometry);
            PlaceOne(model, document, index.m_instances[i], *copy, info->m_skinned);
            model.m_geometries->AppendPointer(copy.release());
        } else {
            PlaceOne(model, document, index.m_instances[i], *info->m_geometry, info->m_skinned);
        }
    }
    // This runs after every placement, so copies and rebound symbols are covered too.
    FillMissingMaterials(model, document);
}

}  // namespace collada
