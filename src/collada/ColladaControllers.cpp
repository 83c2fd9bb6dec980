// Skin controllers: for each skin, the geometry it deforms gets its bind-shape
// matrix and a weights table (per vertex the eight strongest influences,
// strongest first, renormalised to sum 1), and every joint the model does not
// know yet becomes a palette bone with its name and inverse bind matrix.
//
// Palette position 0 is reserved (ReservePaletteOrigin): the joints start at
// 1, so every joint, the first included, moves its vertices.
#include "collada/ColladaRecords.h"
#include "collada/ColladaScene.h"
#include "collada/ColladaSteps.h"
#include "core/TwoCores.h"

#include <algorithm>
#include <bit>
#include <deque>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace collada {
namespace {

const CPath CONTROLLERS("COLLADA/library_controllers/controller");
const CPath SKINS("skin");
const CPath BIND_SHAPE_MATRIX("bind_shape_matrix");
const CPath SOURCES("source");
const CPath FLOAT_ARRAY("float_array");
const CPath NAME_ARRAY("Name_array");
const CPath IDREF_ARRAY("IDREF_array");
const CPath JOINTS_JOINT("joints/input[@semantic='JOINT']");
const CPath JOINTS_INVERSE_BIND("joints/input[@semantic='INV_BIND_MATRIX']");
const CPath VERTEX_WEIGHTS("vertex_weights");
const CPath WEIGHTS_JOINT("vertex_weights/input[@semantic='JOINT']");
const CPath WEIGHTS_WEIGHT("vertex_weights/input[@semantic='WEIGHT']");
const CPath WEIGHTS_VCOUNT("vertex_weights/vcount");
const CPath WEIGHTS_V("v");

// Influences of a weight at most this much above a stored one go behind it.
constexpr float WEIGHT_MARGIN = 0.000001f;

struct CJointList {
    std::vector<std::string_view> m_names;
    bool m_nodeIds = false;  // an IDREF_array: the joints are node ids, not sids
};

// What the skins of one controller have read so far: the working lists are
// kept per controller, so a second skin of the same controller sees them too.
struct CControllerLists {
    std::vector<std::string_view> m_sourceIds;
    std::vector<std::vector<float>> m_floatLists;  // one per source, empty without float_array
    std::vector<CJointList> m_jointLists;          // one per source, empty without Name_array / IDREF_array
    CJointList m_allNames;                          // every Name_array, in order
    std::deque<std::string> m_assembledTexts;       // name texts that are not one text node of the document

    int64_t SourcePosition(std::string_view id) const {
        auto found = std::find(m_sourceIds.begin(), m_sourceIds.end(), id);
        return found == m_sourceIds.end() ? -1 : found - m_sourceIds.begin();
    }
};

void ReadNames(pugi::xml_node names, CControllerLists& lists, std::vector<std::string_view>& out) {
    std::string scratch;
    int32_t count = RequireIntAttribute(names, "count");
    // The names stay views: into the document, or into a kept copy of an assembled text.
    std::string_view text = ElementText(names, scratch);
    if (text.data() == scratch.data()) text = lists.m_assembledTexts.emplace_back(text);
    SplitNames(text, count, out);
}

void ReadSources(CColladaDocument& document, pugi::xml_node skin, CControllerLists& lists) {
    for (const pugi::xpath_node& node : SOURCES.SelectNodes(skin)) {
        pugi::xml_node source = node.node();
        lists.m_sourceIds.push_back(RequireAttribute(source, "id"));
        std::vector<float>& values = lists.m_floatLists.emplace_back();
        CJointList& joints = lists.m_jointLists.emplace_back();
        if (pugi::xml_node floatArray = FLOAT_ARRAY.SelectSingle(source)) {
            int32_t count = RequireIntAttribute(floatArray, "count");
            document.ReadFloatList(floatArray, count, values);
        }
        if (pugi::xml_node names = NAME_ARRAY.SelectSingle(source)) {
            ReadNames(names, lists, joints.m_names);
            lists.m_allNames.m_names.insert(lists.m_allNames.m_names.end(), joints.m_names.begin(), joints.m_names.end());
        } else if (pugi::xml_node ids = IDREF_ARRAY.SelectSingle(source)) {
            ReadNames(ids, lists, joints.m_names);
            joints.m_nodeIds = true;
        }
    }
}

// The joints that the weights' joint indices count: those of the source the
// JOINT input of vertex_weights (or of joints) names; without such a source,
// every Name_array of the skin in order.
const CJointList& SkinJoints(const CControllerLists& lists, std::string_view weightsJointId, std::string_view jointsJointId) {
    for (std::string_view id : {weightsJointId, jointsJointId}) {
        int64_t position = lists.SourcePosition(id);
        if (position >= 0 && !lists.m_jointLists[static_cast<size_t>(position)].m_names.empty())
            return lists.m_jointLists[static_cast<size_t>(position)];
    }
    return lists.m_allNames;
}

// A vertex's row of eight (bone, weight) pairs in falling order of weight,
// built one influence at a time; the unused pairs are (0, 0). The eight
// weights are compared at once and the pairs move without a loop where the
// processor has SSE2: with weights in any order, a branch per pair is mostly
// mispredicted.
class CInfluenceRow {
public:
    // Inserts (bone, weight) before the first pair whose weight it exceeds by
    // more than WEIGHT_MARGIN (so equal weights keep their order); a ninth
    // influence pushes the weakest out, and one that exceeds no pair (not
    // even an unused one) is left out.
    void Insert(float bone, float weight) {
        const int slot = std::countr_zero(PairsExceeded(weight) | (1u << BONE_PAIRS_PER_ROW));
        if (slot == BONE_PAIRS_PER_ROW) return;
        Place(m_weights, weight, slot);
        Place(m_bones, bone, slot);
    }

    // What was cut to eight still adds up to 1, so a vertex never shrinks
    // towards the origin. The weights are summed first to last.
    void Renormalise() {
        float sum = 0.0f;
        for (float weight : m_weights) sum += weight;
        if (!(sum > 0.0f)) return;
        for (float& weight : m_weights) weight /= sum;
    }

    void Store(CBoneWeight* out) const {
        for (int slot = 0; slot < BONE_PAIRS_PER_ROW; ++slot) out[slot] = CBoneWeight{m_bones[slot], m_weights[slot]};
    }

private:
#if defined(__SSE2__)
    // Bit i set when `weight` exceeds pair i's weight by more than the margin.
    unsigned PairsExceeded(float weight) const {
        const __m128 value = _mm_set1_ps(weight);
        const __m128 margin = _mm_set1_ps(WEIGHT_MARGIN);
        const __m128 low = _mm_add_ps(_mm_load_ps(m_weights), margin);
        const __m128 high = _mm_add_ps(_mm_load_ps(m_weights + 4), margin);
        return static_cast<unsigned>(_mm_movemask_ps(_mm_cmpgt_ps(value, low))) |
               static_cast<unsigned>(_mm_movemask_ps(_mm_cmpgt_ps(value, high))) << 4;
    }

    static __m128 Select(__m128i mask, __m128 yes, __m128 no) {
        const __m128 bits = _mm_castsi128_ps(mask);
        return _mm_or_ps(_mm_and_ps(bits, yes), _mm_andnot_ps(bits, no));
    }

    // values[slot] = value; the values from slot on move one place back, the last drops out.
    static void Place(float* values, float value, int slot) {
        const __m128 low = _mm_load_ps(values);
        const __m128 high = _mm_load_ps(values + 4);
        const __m128 lastOfLow = _mm_shuffle_ps(low, high, _MM_SHUFFLE(0, 0, 3, 3));
        const __m128 highMoved = _mm_shuffle_ps(lastOfLow, high, _MM_SHUFFLE(2, 1, 2, 0));
        const __m128 lowMoved = _mm_castsi128_ps(_mm_slli_si128(_mm_castps_si128(low), 4));
        const __m128 placed = _mm_set1_ps(value);
        const __m128i at = _mm_set1_epi32(slot);
        const __m128i lowSlots = _mm_setr_epi32(0, 1, 2, 3);
        const __m128i highSlots = _mm_setr_epi32(4, 5, 6, 7);
        _mm_store_ps(values, Select(_mm_cmpeq_epi32(lowSlots, at), placed,
                                    Select(_mm_cmpgt_epi32(lowSlots, at), lowMoved, low)));
        _mm_store_ps(values + 4, Select(_mm_cmpeq_epi32(highSlots, at), placed,
                                        Select(_mm_cmpgt_epi32(highSlots, at), highMoved, high)));
    }
#else
    unsigned PairsExceeded(float weight) const {
        unsigned exceeded = 0;
        for (int slot = 0; slot < BONE_PAIRS_PER_ROW; ++slot)
            exceeded |= unsigned{weight > m_weights[slot] + WEIGHT_MARGIN} << slot;
        return exceeded;
    }

    static void Place(float* values, float value, int slot) {
        for (int later = BONE_PAIRS_PER_ROW - 1; later > slot; --later) values[later] = values[later - 1];
        values[slot] = value;
    }
#endif

    alignas(16) float m_bones[BONE_PAIRS_PER_ROW] = {};
    alignas(16) float m_weights[BONE_PAIRS_PER_ROW] = {};
};

// The palette position of every joint: an existing bone of that name (or
// node id) keeps its place, a new one is appended with its inverse bind
// matrix (when the skin has those and they are complete for this joint).
std::vector<int64_t> PlaceJoints(CModelData& model, CColladaDocument& document, const CJointList& joints,
                                 const std::vector<float>* inverseBind) {
    CColladaIndex& index = document.Index();
    ReservePaletteOrigin(model, document);
    std::vector<int64_t> positions;
    positions.reserve(joints.m_names.size());
    MakeRoom(document, model.m_bones, static_cast<int64_t>(joints.m_names.size()));
    // The look-ups grow once, not step by step with the joints.
    index.m_paletteSlots.reserve(index.m_paletteSlots.size() + joints.m_names.size());
    if (joints.m_nodeIds) index.m_jointsByNodeId.reserve(index.m_jointsByNodeId.size() + joints.m_names.size());
    else index.m_jointsByName.reserve(index.m_jointsByName.size() + joints.m_names.size());
    for (size_t k = 0; k < joints.m_names.size(); ++k) {
        CText name;
        AssignUtf8(name, joints.m_names[k]);
        CBone* known = nullptr;
        if (joints.m_nodeIds) {
            auto found = index.m_jointsByNodeId.find(joints.m_names[k]);
            if (found != index.m_jointsByNodeId.end()) known = found->second;
        } else {
            auto found = index.m_jointsByName.find(name.View());
            if (found != index.m_jointsByName.end()) known = found->second;
        }
        if (known != nullptr) {
            positions.push_back(index.m_paletteSlots.at(known));
            continue;
        }
        std::unique_ptr<CBone> bone = NewRecord<CBone>(document);
        bone->m_name = name;
        if (inverseBind && inverseBind->size() >= 16 * (k + 1)) {
            std::copy_n(inverseBind->data() + 16 * k, 16, bone->m_invBindMatrix);
            index.m_skinBound.insert(bone.get());
        }
        const int64_t slot = model.m_bones->m_count;
        positions.push_back(slot);
        CBone* placed = bone.release();
        model.m_bones->AppendPointer(placed);
        index.m_paletteSlots.emplace(placed, slot);
        if (joints.m_nodeIds) index.m_jointsByNodeId.emplace(joints.m_names[k], placed);
        else if (!name.IsEmpty()) index.m_jointsByName.emplace(placed->m_name.View(), placed);
    }
    return positions;
}

struct CWeightInputs {
    int64_t m_jointOffset = 0;
    int64_t m_weightOffset = 1;
    int64_t m_groupSize = 2;
};

CWeightInputs ReadWeightInputs(pugi::xml_node jointInput, pugi::xml_node weightInput) {
    CWeightInputs inputs;
    inputs.m_jointOffset = std::clamp<int64_t>(RequireIntAttribute(jointInput, "offset"), 0, 1 << 16);
    inputs.m_weightOffset = std::clamp<int64_t>(RequireIntAttribute(weightInput, "offset"), 0, 1 << 16);
    inputs.m_groupSize = std::max(inputs.m_jointOffset, inputs.m_weightOffset) + 1;
    return inputs;
}

// A large mesh's rows are filled on two cores from this many positions on.
constexpr int64_t ROWS_ON_TWO_CORES = 32 * 1024;

// Fills the weights rows of the vertices from vcount and v, which give them
// per position of the document. The row of a position is made in place in
// the row of its first vertex (`firstVertexOf`, -1 for a position no vertex
// uses) and then copied to the other vertices of that position. The
// positions, and then the vertices, are shared between two cores.
void FillWeightRows(CGeometry& geometry, const std::vector<int32_t>& positionOfVertex, const std::vector<int32_t>& influenceCounts,
                    const std::vector<int32_t>& v, int64_t positions, const CWeightInputs& inputs,
                    const std::vector<int64_t>& bonePositions, const std::vector<float>& weights) {
    const int64_t vertices = std::min<int64_t>(geometry.m_weightCount, static_cast<int64_t>(positionOfVertex.size()));
    std::vector<int32_t> firstVertexOf(static_cast<size_t>(positions), -1);
    for (int64_t vertex = 0; vertex < vertices; ++vertex) {
        int64_t position = positionOfVertex[static_cast<size_t>(vertex)];
        if (position >= 0 && position < positions && firstVertexOf[static_cast<size_t>(position)] < 0)
            firstVertexOf[static_cast<size_t>(position)] = static_cast<int32_t>(vertex);
    }
    // v holds groups (joint, weight index), position after position, as
    // vcount counts them, up to v's end; what points outside its source is
    // skipped. Where each position's groups begin:
    const int64_t group = inputs.m_groupSize;
    const int64_t groups = static_cast<int64_t>(v.size()) / group;
    std::vector<int64_t> starts(static_cast<size_t>(positions) + 1);
    for (int64_t position = 0, next = 0; position <= positions; ++position) {
        starts[static_cast<size_t>(position)] = next;
        if (position < positions) next = std::min(next + std::max(influenceCounts[static_cast<size_t>(position)], 0), groups);
    }
    // Each row is made in a local one and stored whole: the vertices' rows lie in any order.
    ForHalvesOnTwoCores(positions, ROWS_ON_TWO_CORES, [&](int64_t begin, int64_t end) {
        // Plain pointers: the stores of rows cannot make the loop reload them.
        const int32_t* const firsts = firstVertexOf.data();
        const int64_t* const groupStarts = starts.data();
        const int32_t* const joints = v.data() + inputs.m_jointOffset;
        const int32_t* const weightIndices = v.data() + inputs.m_weightOffset;
        const int64_t* const palette = bonePositions.data();
        const size_t jointCount = bonePositions.size();
        const float* const weightValues = weights.data();
        const size_t weightCount = weights.size();
        CBoneWeight* const rows = geometry.m_weights;
        constexpr int64_t PREFETCH_DISTANCE = 8;  // positions ahead
        for (int64_t position = begin; position < end; ++position) {
            if (position + PREFETCH_DISTANCE < end)
                if (int32_t ahead = firsts[position + PREFETCH_DISTANCE]; ahead >= 0)
                    __builtin_prefetch(rows + int64_t{ahead} * BONE_PAIRS_PER_ROW, 1);
            const int32_t first = firsts[position];
            if (first < 0) continue;
            CInfluenceRow row;
            for (int64_t g = groupStarts[position]; g < groupStarts[position + 1]; ++g) {
                const int32_t joint = joints[g * group];
                const int32_t weightIndex = weightIndices[g * group];
                if (joint < 0 || static_cast<size_t>(joint) >= jointCount) continue;
                if (weightIndex < 0 || static_cast<size_t>(weightIndex) >= weightCount) continue;
                row.Insert(static_cast<float>(palette[joint]), weightValues[weightIndex]);
            }
            row.Renormalise();
            row.Store(rows + int64_t{first} * BONE_PAIRS_PER_ROW);
        }
    });
    ForHalvesOnTwoCores(vertices, ROWS_ON_TWO_CORES, [&](int64_t begin, int64_t end) {
        for (int64_t vertex = begin; vertex < end; ++vertex) {
            int64_t position = positionOfVertex[static_cast<size_t>(vertex)];
            if (position < 0 || position >= positions) continue;
            const int32_t first = firstVertexOf[static_cast<size_t>(position)];
            if (first != vertex)
                std::copy_n(geometry.m_weights + int64_t{first} * BONE_PAIRS_PER_ROW, BONE_PAIRS_PER_ROW,
                            geometry.m_weights + vertex * BONE_PAIRS_PER_ROW);
        }
    });
}

void ReadSkin(CModelData& model, CColladaDocument& document, pugi::xml_node skin, CControllerLists& lists) {
    CColladaIndex& index = document.Index();
    auto found = index.m_geometriesById.find(ReferencedId(RequireAttribute(skin, "source")));
    if (found == index.m_geometriesById.end()) return;
    CGeometryInfo& info = found->second;
    CGeometry* geometry = info.m_geometry;

    std::string scratch;
    if (pugi::xml_node bindShape = BIND_SHAPE_MATRIX.SelectSingle(skin)) {
        float matrix[16] = {};
        int read = ParseFloatsInto(ElementText(bindShape, scratch), matrix, 16);
        if (read == 0) return;  // an empty text skips the skin
        std::copy_n(matrix, 16, geometry->m_bindShapeMatrix);  // missing numbers are 0, as in node matrices
    }
    ReadSources(document, skin, lists);

    std::string_view jointsJointId = ReferencedId(RequireAttribute(RequireSingle(skin, JOINTS_JOINT), "source"));
    std::string_view inverseBindId = ReferencedId(RequireAttribute(RequireSingle(skin, JOINTS_INVERSE_BIND), "source"));
    pugi::xml_node vertexWeights = RequireSingle(skin, VERTEX_WEIGHTS);
    int32_t rowCount = std::max(RequireIntAttribute(vertexWeights, "count"), 0);
    pugi::xml_node jointInput = RequireSingle(skin, WEIGHTS_JOINT);
    std::string_view weightsJointId = ReferencedId(RequireAttribute(jointInput, "source"));
    pugi::xml_node weightInput = RequireSingle(skin, WEIGHTS_WEIGHT);
    std::string_view weightId = ReferencedId(RequireAttribute(weightInput, "source"));
    CWeightInputs inputs = ReadWeightInputs(jointInput, weightInput);

    std::vector<int32_t> influenceCounts;
    document.ReadIntList(RequireSingle(skin, WEIGHTS_VCOUNT), INT64_MAX, influenceCounts);
    // The table has a row per vertex of the geometry; a vertex takes the
    // influences of the position it was made from.
    const int64_t rows = geometry->m_vertexCount;
    document.Charge(rows * BONE_PAIRS_PER_ROW * int64_t{sizeof(CBoneWeight)});
    delete[] geometry->m_weights;
    geometry->m_weights = rows > 0 ? new CBoneWeight[rows * BONE_PAIRS_PER_ROW]() : nullptr;
    geometry->m_weightCount = static_cast<int32_t>(rows);
    info.m_skinned = true;
    if (influenceCounts.empty()) return;

    int64_t weightSource = lists.SourcePosition(weightId);
    int64_t inverseBindSource = lists.SourcePosition(inverseBindId);
    const CJointList& joints = SkinJoints(lists, weightsJointId, jointsJointId);
    std::vector<int64_t> bonePositions = PlaceJoints(
        model, document, joints, inverseBindSource >= 0 ? &lists.m_floatLists[static_cast<size_t>(inverseBindSource)] : nullptr);

    // The document's list buffer: its pages are already in use from the geometries.
    std::vector<int32_t>& v = document.EmptyIntScratch();
    document.ReadIntList(RequireSingle(vertexWeights, WEIGHTS_V), INT64_MAX, v);
    if (weightSource < 0) throw CColladaStop("the skin's WEIGHT input names no source of the skin");

    const int64_t described = std::min<int64_t>(rowCount, static_cast<int64_t>(influenceCounts.size()));
    document.Charge(described * int64_t{sizeof(int32_t)});
    FillWeightRows(*geometry, info.m_positionOfVertex, influenceCounts, v, described, inputs, bonePositions,
                   lists.m_floatLists[static_cast<size_t>(weightSource)]);
}

}  // namespace

bool ImportColladaControllers(CModelData& model, CColladaDocument& document, std::string& stopReason) {
    return RunStep(stopReason, [&] {
        for (const pugi::xpath_node& controller : CONTROLLERS.SelectNodes(document.Document())) {
            std::string_view id;
            if (FindAttribute(controller.node(), "id", id)) document.Index().m_controllersById.emplace(id, controller.node());
            CControllerLists lists;
            for (const pugi::xpath_node& skin : SKINS.SelectNodes(controller.node()))
                ReadSkin(model, document, skin.node(), lists);
        }
    });
}

}  // namespace collada
