// Skin controllers: for each skin, the geometry it deforms gets its bind-shape
// matrix and a weights table (per vertex the eight strongest influences,
// strongest first), and every joint the model does not know yet becomes a
// palette bone with its name and inverse bind matrix.
#include "collada/ColladaRecords.h"
#include "collada/ColladaSteps.h"

#include "core/RecordLookup.h"

#include <algorithm>
#include <deque>
#include <vector>

namespace collada {
namespace {

const CPath CONTROLLERS("COLLADA/library_controllers/controller");
const CPath SKINS("skin");
const CPath BIND_SHAPE_MATRIX("bind_shape_matrix");
const CPath SOURCES("source");
const CPath FLOAT_ARRAY("float_array");
const CPath NAME_ARRAY("Name_array");
const CPath JOINTS_JOINT("joints/input[@semantic='JOINT']");
const CPath JOINTS_INVERSE_BIND("joints/input[@semantic='INV_BIND_MATRIX']");
const CPath VERTEX_WEIGHTS("vertex_weights");
const CPath WEIGHTS_JOINT("vertex_weights/input[@semantic='JOINT']");
const CPath WEIGHTS_WEIGHT("vertex_weights/input[@semantic='WEIGHT']");
const CPath WEIGHTS_VCOUNT("vertex_weights/vcount");
const CPath WEIGHTS_V("v");

// Influences of a weight at most this much above a stored one go behind it.
constexpr float WEIGHT_MARGIN = 0.000001f;

// What the skins of one controller have read so far: the working lists are
// kept per controller, so a second skin of the same controller sees them too.
struct CControllerLists {
    std::vector<std::string_view> m_sourceIds;
    std::vector<std::vector<float>> m_floatLists;  // one per source, empty without float_array
    std::vector<std::string_view> m_jointNames;     // from every Name_array, in order
    std::deque<std::string> m_assembledTexts;       // name texts that are not one text node of the document

    int64_t SourcePosition(std::string_view id) const {
        auto found = std::find(m_sourceIds.begin(), m_sourceIds.end(), id);
        return found == m_sourceIds.end() ? -1 : found - m_sourceIds.begin();
    }
};

void ReadSources(pugi::xml_node skin, CControllerLists& lists) {
    std::string scratch;
    for (const pugi::xpath_node& node : SOURCES.SelectNodes(skin)) {
        pugi::xml_node source = node.node();
        lists.m_sourceIds.push_back(RequireAttribute(source, "id"));
        std::vector<float>& values = lists.m_floatLists.emplace_back();
        if (pugi::xml_node floatArray = FLOAT_ARRAY.SelectSingle(source)) {
            int32_t count = RequireIntAttribute(floatArray, "count");
            ParseFloatList(ElementText(floatArray, scratch), count, values);
        }
        if (pugi::xml_node names = NAME_ARRAY.SelectSingle(source)) {
            int32_t count = RequireIntAttribute(names, "count");
            // The names stay views: into the document, or into a kept copy of an assembled text.
            std::string_view text = ElementText(names, scratch);
            if (text.data() == scratch.data()) text = lists.m_assembledTexts.emplace_back(text);
            SplitNames(text, count, lists.m_jointNames);
        }
    }
}

// Inserts (bone, weight) into an 8-pair row kept in falling order of weight;
// equal weights keep their order, and a ninth influence pushes the weakest out.
void InsertInfluence(CBoneWeight* row, float bone, float weight) {
    for (int slot = 0; slot < BONE_PAIRS_PER_ROW; ++slot) {
        if (!(weight > row[slot].m_weight + WEIGHT_MARGIN)) continue;
        std::move_backward(row + slot, row + BONE_PAIRS_PER_ROW - 1, row + BONE_PAIRS_PER_ROW);
        row[slot] = CBoneWeight{bone, weight};
        return;
    }
}

// The palette position of every joint: an existing bone of that name keeps
// its place, a new one is appended with its inverse bind matrix (when the
// skin has those and they are complete for this joint).
std::vector<int64_t> PlaceJoints(CModelData& model, CColladaDocument& document, const CControllerLists& lists,
                                 int64_t inverseBindSource) {
    const std::vector<float>* inverseBind = inverseBindSource >= 0 ? &lists.m_floatLists[inverseBindSource] : nullptr;
    std::vector<int64_t> positions;
    positions.reserve(lists.m_jointNames.size());
    for (size_t k = 0; k < lists.m_jointNames.size(); ++k) {
        CText name;
        AssignUtf8(name, lists.m_jointNames[k]);
        int64_t existing = FindRecordIndexByText(model.m_bones, &CBone::m_name, name.View());
        if (existing >= 0) {
            positions.push_back(existing);
            continue;
        }
        std::unique_ptr<CBone> bone = NewRecord<CBone>(document);
        bone->m_name = name;
        if (inverseBind && inverseBind->size() >= 16 * (k + 1))
            std::copy_n(inverseBind->data() + 16 * k, 16, bone->m_invBindMatrix);
        positions.push_back(model.m_bones->m_count);
        model.m_bones->AppendPointer(bone.release());
    }
    return positions;
}

void ReadSkin(CModelData& model, CColladaDocument& document, pugi::xml_node skin, CControllerLists& lists) {
    CText geometryId;
    AssignUtf8(geometryId, ReferencedId(RequireAttribute(skin, "source")));
    CGeometry* geometry = FindRecordByText(model.m_geometries, &CGeometry::m_id, geometryId.View());
    if (geometry == nullptr) return;

    std::string scratch;
    if (pugi::xml_node bindShape = BIND_SHAPE_MATRIX.SelectSingle(skin)) {
        float matrix[16] = {};
        int read = ParseFloatsInto(ElementText(bindShape, scratch), matrix, 16);
        if (read == 0) return;  // an empty text skips the skin
        std::copy_n(matrix, 16, geometry->m_bindShapeMatrix);  // missing numbers are 0, as in node matrices
    }
    ReadSources(skin, lists);

    RequireAttribute(RequireSingle(skin, JOINTS_JOINT), "source");
    std::string_view inverseBindId = ReferencedId(RequireAttribute(RequireSingle(skin, JOINTS_INVERSE_BIND), "source"));
    pugi::xml_node vertexWeights = RequireSingle(skin, VERTEX_WEIGHTS);
    int32_t rowCount = std::max(RequireIntAttribute(vertexWeights, "count"), 0);
    pugi::xml_node jointInput = RequireSingle(skin, WEIGHTS_JOINT);
    RequireAttribute(jointInput, "source");
    RequireAttribute(jointInput, "offset");
    pugi::xml_node weightInput = RequireSingle(skin, WEIGHTS_WEIGHT);
    std::string_view weightId = ReferencedId(RequireAttribute(weightInput, "source"));
    RequireAttribute(weightInput, "offset");

    std::vector<int32_t> influenceCounts;
    ParseIntList(ElementText(RequireSingle(skin, WEIGHTS_VCOUNT), scratch), INT64_MAX, influenceCounts);
    // The table has a row per vertex the document describes: the stated count
    // never sizes it beyond the vcount list (or the mesh's own vertices).
    int64_t rows = std::min<int64_t>(rowCount, std::max<int64_t>(static_cast<int64_t>(influenceCounts.size()),
                                                                  geometry->m_vertexCount));
    document.Charge(rows * BONE_PAIRS_PER_ROW * int64_t{sizeof(CBoneWeight)});
    delete[] geometry->m_weights;
    geometry->m_weights = rows > 0 ? new CBoneWeight[rows * BONE_PAIRS_PER_ROW]() : nullptr;
    geometry->m_weightCount = static_cast<int32_t>(rows);
    if (influenceCounts.empty()) return;

    int64_t weightSource = lists.SourcePosition(weightId);
    std::vector<int64_t> bonePositions = PlaceJoints(model, document, lists, lists.SourcePosition(inverseBindId));

    std::vector<int32_t> v;
    ParseIntList(ElementText(RequireSingle(vertexWeights, WEIGHTS_V), scratch), INT64_MAX, v);
    if (weightSource < 0) throw CColladaStop("the skin's WEIGHT input names no source of the skin");
    const std::vector<float>& weights = lists.m_floatLists[weightSource];

    // v holds (joint, weight index) pairs, vertex after vertex; what is
    // missing or points outside its source is skipped.
    size_t p = 0;
    const int64_t described = std::min<int64_t>(rows, static_cast<int64_t>(influenceCounts.size()));
    for (int64_t vertex = 0; vertex < described && p + 1 < v.size(); ++vertex) {
        CBoneWeight* row = geometry->m_weights + vertex * BONE_PAIRS_PER_ROW;
        for (int32_t i = 0; i < influenceCounts[static_cast<size_t>(vertex)] && p + 1 < v.size(); ++i, p += 2) {
            int32_t joint = v[p];
            int32_t weightIndex = v[p + 1];
            if (joint < 0 || static_cast<size_t>(joint) >= bonePositions.size()) continue;
            if (weightIndex < 0 || static_cast<size_t>(weightIndex) >= weights.size()) continue;
            InsertInfluence(row, static_cast<float>(bonePositions[static_cast<size_t>(joint)]), weights[static_cast<size_t>(weightIndex)]);
        }
    }
}

}  // namespace

bool ImportColladaControllers(CModelData& model, CColladaDocument& document, std::string& stopReason) {
    return RunStep(stopReason, [&] {
        for (const pugi::xpath_node& controller : CONTROLLERS.SelectNodes(document.Document())) {
            CControllerLists lists;
            for (const pugi::xpath_node& skin : SKINS.SelectNodes(controller.node()))
                ReadSkin(model, document, skin.node(), lists);
        }
    });
}

}  // namespace collada
