// The node tree of the default scene (else the first; without scenes, every
// node that is no node's child): a bone per node, linked as in the file, with
// its local matrix and (in the index) its world matrix at rest. A node reached
// a second time, through a cycle or a second parent, stops the import. Then
// the skins: every joint becomes a palette bone with its inverse bind matrix.
//
// Palette position 0 is reserved (the shaders never skin with bone 0): the
// first palette bone is a bone of its own, outside the tree.
#include "gltf/GltfAccessors.h"
#include "gltf/GltfSteps.h"

#include <cmath>
#include <unordered_set>

namespace gltf {
namespace {

// Name given to the bone that fills palette position 0; that bone never joins the node tree.
constexpr char16_t PALETTE_ORIGIN_NAME[] = u"GltfPaletteOrigin";

// An empty vector passes, so an absent matrix, translation, rotation or scale is not rejected
// here.
bool AllFinite(const std::vector<double>& values) {
    for (double value : values)
        if (!std::isfinite(value)) return false;
    return true;
}

// Validates every transform field before reading any. A 16-number matrix takes precedence over
// translation, rotation and scale; any of those three that is absent keeps the value
// CNodeTransform starts with.
CNodeTransform ReadTransform(const tinygltf::Node& node, int index) {
    const std::string name = "node " + std::to_string(index);
    CNodeTransform transform;
    if (!AllFinite(node.matrix) || !AllFinite(node.translation) || !AllFinite(node.rotation) || !AllFinite(node.scale))
        Stop(name + " has a transform value that is not a finite number");
    if (!node.matrix.empty()) {
        if (node.matrix.size() != 16) Stop(name + "'s matrix does not have 16 numbers");
        // Column-major column-vector matrices are row-major row-vector ones.
        for (int i = 0; i < 16; ++i) transform.m_matrix.m_elements[i] = static_cast<float>(node.matrix[static_cast<size_t>(i)]);
        // The flag tells AddBone to take this matrix as the local matrix and skip LocalMatrix.
        transform.m_hasMatrix = true;
        return transform;
    }
    if (!node.translation.empty() && node.translation.size() != 3) Stop(name + "'s translation does not have 3 numbers");
    if (!node.rotation.empty() && node.rotation.size() != 4) Stop(name + "'s rotation does not have 4 numbers");
    if (!node.scale.empty() && node.scale.size() != 3) Stop(name + "'s scale does not have 3 numbers");
    // The size checks above leave each array either empty or full, so these loops copy all of a
    // field or none of it.
    for (size_t i = 0; i < node.translation.size(); ++i) transform.m_translation[i] = static_cast<float>(node.translation[i]);
    for (size_t i = 0; i < node.rotation.size(); ++i) transform.m_rotation[i] = static_cast<float>(node.rotation[i]);
    for (size_t i = 0; i < node.scale.size(); ++i) transform.m_scale[i] = static_cast<float>(node.scale[i]);
    return transform;
}

// The nodes the scene starts from.
std::vector<int> SceneRoots(CGltfDocument& document) {
    const tinygltf::Model& model = document.Model();
    if (model.scenes.size() > 1) document.Notice("the document has " + std::to_string(model.scenes.size()) + " scenes; only the default one is read");
    if (!model.scenes.empty()) {
        // A default scene that is missing or out of range falls back to scene 0, e.g. defaultScene
        // -1 with two scenes reads scene 0.
        size_t scene = model.defaultScene >= 0 && static_cast<size_t>(model.defaultScene) < model.scenes.size() ? static_cast<size_t>(model.defaultScene) : 0;
        return model.scenes[scene].nodes;
    }
    // Children that are out of range are skipped here; Read stops on them once they are pushed. If
    // every node is some node's child, as in a pure cycle 0→1→0, there are no roots and no bones
    // are made.
    std::vector<bool> isChild(model.nodes.size(), false);
    for (const tinygltf::Node& node : model.nodes)
        for (int child : node.children)
            if (child >= 0 && static_cast<size_t>(child) < model.nodes.size()) isChild[static_cast<size_t>(child)] = true;
    std::vector<int> roots;
    for (size_t i = 0; i < model.nodes.size(); ++i)
        if (!isChild[i]) roots.push_back(static_cast<int>(i));
    return roots;
}

class CNodeReader {
public:
    CNodeReader(CModelData& model, CGltfDocument& document) : m_model(model), m_document(document), m_index(document.Index()) {}

    void Read() {
        const tinygltf::Model& gltf = m_document.Model();
        const size_t count = gltf.nodes.size();
        // These tables have one entry per glTF node, not per scene node. Nodes outside the scene
        // keep a null bone and an identity world matrix, which ImportGltfSkins uses to reject them
        // as joints.
        m_index.m_transforms.assign(count, CNodeTransform());
        m_index.m_bones.assign(count, nullptr);
        m_index.m_worlds.assign(count, matrix::Identity());
        for (const tinygltf::Animation& animation : gltf.animations)
            for (const tinygltf::AnimationChannel& channel : animation.channels) m_index.m_animatedNodes.insert(channel.target_node);
        // Depth first with a stack of our own: node trees can be deep.
        struct CPending { int m_node; CBone* m_parent; };
        std::vector<CPending> pending;
        std::vector<int> roots = SceneRoots(m_document);
        for (auto root = roots.rbegin(); root != roots.rend(); ++root) pending.push_back({*root, nullptr});
        while (!pending.empty()) {
            CPending next = pending.back();
            pending.pop_back();
            if (next.m_node < 0 || static_cast<size_t>(next.m_node) >= count) Stop("the scene names node " + std::to_string(next.m_node) + ", which does not exist");
            // A bone already made for this node is what detects both cycles and shared children.
            if (m_index.m_bones[static_cast<size_t>(next.m_node)] != nullptr)
                Stop("node " + std::to_string(next.m_node) + " is reached twice: the node graph has a cycle or a node with two parents");
            CBone* bone = AddBone(next.m_node, next.m_parent);
            const std::vector<int>& children = gltf.nodes[static_cast<size_t>(next.m_node)].children;
            for (auto child = children.rbegin(); child != children.rend(); ++child) pending.push_back({*child, bone});
        }
    }

private:
    CBone* AddBone(int node, CBone* parent) {
        const tinygltf::Node& source = m_document.Model().nodes[static_cast<size_t>(node)];
        CNodeTransform transform = ReadTransform(source, node);
        CMatrix local = transform.m_hasMatrix ? transform.m_matrix : LocalMatrix(transform);
        std::unique_ptr<CBone> bone = NewRecord<CBone>(m_document);
        // Ids are made unique while names stay untouched. Two nodes named "Arm" at 3 and 7 give
        // "Arm" and "Arm_7"; an unnamed node 5 gets "node_5".
        std::string id = source.name.empty() ? "node_" + std::to_string(node) : source.name;
        if (!m_ids.insert(id).second) {
            id.append(1, '_').append(std::to_string(node));
            m_ids.insert(id);
        }
        AssignUtf8(bone->m_id, id);
        AssignUtf8(bone->m_name, source.name);
        // Skin import changes this to 2 for each bone a skin uses as a joint.
        bone->m_type = 1;
        ToRecordOrder(local, bone->m_jointMatrix);
        bone->m_parent = parent;
        const size_t at = static_cast<size_t>(node);
        m_index.m_transforms[at] = transform;
        // Bones store only a parent pointer, so the node map recovers the parent's node to find
        // its world matrix.
        const int parentNode = parent == nullptr ? -1 : m_nodeOfBone.at(parent);
        // With row vectors the local matrix comes first: world = local × parentWorld.
        m_index.m_worlds[at] = parent == nullptr ? local : matrix::Multiply(local, m_index.m_worlds[static_cast<size_t>(parentNode)]);
        // Animation marks flow down the tree. A child of an animated node counts as animated even
        // without a channel of its own, and the parent-first order lets the mark pass through
        // several levels.
        if (parentNode >= 0 && m_index.m_animatedNodes.count(parentNode) != 0) m_index.m_animatedNodes.insert(node);
        // Depth-first pre-order list of the nodes reached; ImportGltfSkins walks it to find the
        // skins in use.
        m_index.m_sceneNodes.push_back(node);
        if (source.camera >= 0) m_document.Notice("cameras are left out");
        if (source.extensions.count("KHR_lights_punctual") != 0) m_document.Notice("lights are left out");
        // The pointer is kept before release because ownership passes to the parent's children or
        // to the model's roots.
        CBone* raw = bone.get();
        if (parent != nullptr) AppendPointer(m_document, parent->m_children, bone.release());
        else AppendPointer(m_document, m_model.m_boneRoots, bone.release());
        m_index.m_bones[at] = raw;
        m_nodeOfBone.emplace(raw, node);
        return raw;
    }

    CModelData& m_model;
    CGltfDocument& m_document;
    CGltfIndex& m_index;
    std::unordered_set<std::string> m_ids;
    std::unordered_map<const CBone*, int> m_nodeOfBone;
};

}  // namespace

// Builds scale, then rotation, then translation in row-vector form.
CMatrix LocalMatrix(const CNodeTransform& transform) {
    const float* q = transform.m_rotation;
    float length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    // A zero-length quaternion would divide by zero. It is left unnormalised, so all four parts
    // stay 0 and the rotation part comes out as the identity.
    if (!(length > 0.0f)) length = 1.0f;
    const float x = q[0] / length, y = q[1] / length, z = q[2] / length, w = q[3] / length;
    // Row-vector form: row r is where axis r goes (the transpose of the column-vector rotation).
    CMatrix m = matrix::Identity();
    float* e = m.m_elements;
    const float* s = transform.m_scale;
    // Example: q = (0, 0, 0.7071, 0.7071), a quarter turn about z, gives e[0] = 0 and e[1] = 1.
    // Row 0, the x axis, goes to +y.
    e[0] = (1 - 2 * (y * y + z * z)) * s[0];
    e[1] = 2 * (x * y + z * w) * s[0];
    e[2] = 2 * (x * z - y * w) * s[0];
    e[4] = 2 * (x * y - z * w) * s[1];
    e[5] = (1 - 2 * (x * x + z * z)) * s[1];
    e[6] = 2 * (y * z + x * w) * s[1];
    e[8] = 2 * (x * z + y * w) * s[2];
    e[9] = 2 * (y * z - x * w) * s[2];
    e[10] = (1 - 2 * (x * x + y * y)) * s[2];
    // In row-vector form the translation sits in the fourth row.
    e[12] = transform.m_translation[0];
    e[13] = transform.m_translation[1];
    e[14] = transform.m_translation[2];
    return m;
}

// Returns the node's palette slot, giving the same slot when a bone is asked for again. The first
// call on an empty palette adds the origin bone, so real bones start at slot 1.
int64_t JoinPalette(CModelData& model, CGltfDocument& document, int node) {
    CGltfIndex& index = document.Index();
    CBone* bone = index.m_bones[static_cast<size_t>(node)];
    auto known = index.m_paletteSlots.find(bone);
    if (known != index.m_paletteSlots.end()) return known->second;
    if (model.m_bones->m_count == 0) {
        std::unique_ptr<CBone> origin = NewRecord<CBone>(document);
        origin->m_name.Assign(PALETTE_ORIGIN_NAME);
        AppendPointer(document, model.m_bones, origin.release());
        // The model owns the origin through its palette only.
    }
    // A bone that no skin has bound gets the inverse of its rest world matrix. If that matrix
    // cannot be inverted, m_invBindMatrix is left as it was.
    if (index.m_skinBound.count(bone) == 0) {
        CMatrix inverse;
        if (matrix::Invert(index.m_worlds[static_cast<size_t>(node)], &inverse)) ToRecordOrder(inverse, bone->m_invBindMatrix);
    }
    // The count before appending is the new slot, e.g. 1 when only the origin is present.
    const int64_t slot = model.m_bones->m_count;
    AppendPointer(document, model.m_bones, bone);
    index.m_paletteSlots.emplace(bone, slot);
    return slot;
}

void ImportGltfNodes(CModelData& model, CGltfDocument& document) { CNodeReader(model, document).Read(); }

// Needs ImportGltfNodes to have run first, for m_sceneNodes, m_bones and m_worlds.
void ImportGltfSkins(CModelData& model, CGltfDocument& document) {
    const tinygltf::Model& gltf = document.Model();
    CGltfIndex& index = document.Index();
    // Only skins named by a node in the scene are imported. Other skins keep an empty slot list.
    std::unordered_set<int> used;
    for (int node : index.m_sceneNodes) {
        const int skin = gltf.nodes[static_cast<size_t>(node)].skin;
        if (skin < 0) continue;
        if (static_cast<size_t>(skin) >= gltf.skins.size()) Stop("node " + std::to_string(node) + " names skin " + std::to_string(skin) + ", which does not exist");
        used.insert(skin);
    }
    // One list per glTF skin, indexed by skin number. Entry j is the palette slot of joint j.
    index.m_skinSlots.assign(gltf.skins.size(), {});
    for (size_t s = 0; s < gltf.skins.size(); ++s) {
        if (used.count(static_cast<int>(s)) == 0) continue;
        const tinygltf::Skin& skin = gltf.skins[s];
        const std::string name = "skin " + std::to_string(s);
        std::vector<float> inverseBinds;
        if (skin.inverseBindMatrices >= 0) {
            ReadFloats(document, skin.inverseBindMatrices, 16, name + " inverse bind matrices", inverseBinds);
            // Each joint needs its own 16 floats. Extra matrices are allowed.
            if (inverseBinds.size() < skin.joints.size() * 16) Stop(name + " has fewer inverse bind matrices than joints");
        }
        for (size_t j = 0; j < skin.joints.size(); ++j) {
            const int joint = skin.joints[j];
            if (joint < 0 || static_cast<size_t>(joint) >= gltf.nodes.size() || index.m_bones[static_cast<size_t>(joint)] == nullptr)
                Stop(name + " names joint node " + std::to_string(joint) + ", which is not in the scene");
            CBone* bone = index.m_bones[static_cast<size_t>(joint)];
            // Every joint is marked this way, including one whose inverse bind matrix came from an
            // earlier skin.
            bone->m_type = 2;
            // Without inverse bind matrices each is the identity; a joint of two skins keeps the first's.
            if (index.m_skinBound.insert(bone).second) {
                CMatrix inverse = matrix::Identity();
                if (!inverseBinds.empty()) std::copy_n(inverseBinds.data() + j * 16, 16, inverse.m_elements);
                ToRecordOrder(inverse, bone->m_invBindMatrix);
            }
            // Shared joints share a slot. Skin 0 with joints [4, 6] on a fresh palette gives [1,
            // 2]; skin 1 with joints [6, 9] then gives [2, 3].
            index.m_skinSlots[s].push_back(JoinPalette(model, document, joint));
        }
    }
}

}  // namespace gltf
