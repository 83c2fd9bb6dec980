// The node hierarchy: every node of the visual scenes becomes a bone with its
// id, type and local matrix, linked into the tree as in the file. A node whose
// sid names a palette bone (a skin joint) completes that bone instead.
#include "collada/ColladaRecords.h"
#include "collada/ColladaSteps.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

namespace collada {
namespace {

const CPath TOP_NODES("COLLADA/library_visual_scenes/visual_scene/node");
const CPath CHILD_NODES("node");
const CPath TRANSFORM("matrix[@sid='transform']");

class CNodeReader {
public:
    CNodeReader(CModelData& model, CColladaDocument& document) : m_model(model), m_document(document) {}

    // Reads each top-level node and its subtree, depth-first in document
    // order. The walk keeps its own stack: node trees can be far deeper than
    // the thread's stack would allow a recursion to go.
    void ReadScenes() {
        for (const pugi::xpath_node& top : TOP_NODES.SelectNodes(m_document.Document())) {
            std::vector<CPending> pending{{top.node(), nullptr}};
            while (!pending.empty()) {
                CPending next = pending.back();
                pending.pop_back();
                CBone* bone = ReadNode(next.m_element, next.m_parent);
                pugi::xpath_node_set children = CHILD_NODES.SelectNodes(next.m_element);
                for (auto child = children.end(); child != children.begin();) pending.push_back({(--child)->node(), bone});
            }
        }
    }

private:
    struct CPending {
        pugi::xml_node m_element;
        CBone* m_parent;  // null for a top-level node
    };

    // The node's bone: the palette bone its sid names, unless that bone already
    // has its place in the tree (a second node with the same sid then gets a
    // bone of its own, so the joint appears once and the tree stays a tree).
    CBone* BoneFor(pugi::xml_node element) {
        std::string_view sid;
        if (FindAttribute(element, "sid", sid)) {
            CText name;
            AssignUtf8(name, sid);
            CBone* joint = m_model.FindBoneByName(name.View());
            if (joint != nullptr && m_placed.insert(joint).second) return joint;
        }
        std::unique_ptr<CBone> fresh = NewRecord<CBone>(m_document);
        m_placed.insert(fresh.get());
        return fresh.release();  // owned through the tree below
    }

    CBone* ReadNode(pugi::xml_node element, CBone* parent) {
        std::string_view id = RequireAttribute(element, "id");
        CBone* bone = BoneFor(element);
        // Linked first, so that a stop below leaves the bone owned by the model.
        if (parent == nullptr) m_model.m_boneRoots->AppendPointer(bone);
        else parent->m_children->AppendPointer(bone);
        bone->m_parent = parent;
        AssignUtf8(bone->m_id, id);
        std::string_view type;
        if (FindAttribute(element, "type", type)) bone->m_type = type == "NODE" ? 1 : type == "JOINT" ? 2 : 0;
        if (pugi::xml_node matrix = TRANSFORM.SelectSingle(element)) {
            float values[16] = {};
            if (ParseFloatsInto(ElementText(matrix, m_scratch), values, 16) > 0)
                std::copy_n(values, 16, bone->m_jointMatrix);  // positions without a number are 0
        }
        return bone;
    }

    CModelData& m_model;
    CColladaDocument& m_document;
    std::unordered_set<const CBone*> m_placed;
    std::string m_scratch;
};

}  // namespace

bool ImportColladaNodes(CModelData& model, CColladaDocument& document, std::string& stopReason) {
    return RunStep(stopReason, [&] { CNodeReader(model, document).ReadScenes(); });
}

}  // namespace collada
