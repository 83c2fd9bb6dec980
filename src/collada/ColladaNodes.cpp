// The node hierarchy: every node of the visual scenes becomes a bone with its
// id, type and local matrix (its transform elements composed), linked into
// the tree as in the file. A node whose sid names a palette bone (a skin
// joint; for IDREF joints, whose id names it) completes that bone instead.
// <instance_node> places a copy of the named node (usually from
// library_nodes) as a child; the meshes the nodes hold are collected for the
// scene step (ColladaScene.cpp), which places them.
#include "collada/ColladaRecords.h"
#include "collada/ColladaScene.h"
#include "collada/ColladaSteps.h"
#include "collada/ColladaTransforms.h"

#include <algorithm>
#include <memory>
#include <unordered_set>
#include <vector>

namespace collada {
namespace {

const CPath TOP_NODES("COLLADA/library_visual_scenes/visual_scene/node");
const CPath ALL_NODES("//node");
const CPath CHANNELS("COLLADA/library_animations//channel");

// The chain of instance_node expansions a node was reached through, so that a
// node that instances itself (directly or not) is not followed again.
struct CInstanceChain {
    pugi::xml_node m_node;
    std::shared_ptr<const CInstanceChain> m_outer;

    static bool Holds(const std::shared_ptr<const CInstanceChain>& chain, pugi::xml_node node) {
        for (const CInstanceChain* link = chain.get(); link != nullptr; link = link->m_outer.get())
            if (link->m_node == node) return true;
        return false;
    }
};

class CNodeReader {
public:
    CNodeReader(CModelData& model, CColladaDocument& document) : m_model(model), m_document(document), m_index(document.Index()) {}

    void IndexDocument() {
        const pugi::xpath_node_set nodes = ALL_NODES.SelectNodes(m_document.Document());
        // The look-ups grow once: about one entry per node.
        m_index.m_nodesById.reserve(nodes.size());
        m_index.m_bindWorlds.reserve(nodes.size());
        m_placed.reserve(nodes.size());
        for (const pugi::xpath_node& node : nodes) {
            std::string_view id;
            if (FindAttribute(node.node(), "id", id)) m_index.m_nodesById.emplace(id, node.node());
        }
        for (const pugi::xpath_node& channel : CHANNELS.SelectNodes(m_document.Document())) {
            std::string_view target;
            if (!FindAttribute(channel.node(), "target", target)) continue;
            m_index.m_animatedNodeIds.insert(target.substr(0, std::min(target.find('/'), target.size())));
        }
    }

    // Reads each top-level node and its subtree, depth-first in document
    // order. The walk keeps its own stack: node trees can be far deeper than
    // the thread's stack would allow a recursion to go.
    void ReadScenes() {
        const pugi::xpath_node_set tops = TOP_NODES.SelectNodes(m_document.Document());
        MakeRoom(m_document, m_model.m_boneRoots, static_cast<int64_t>(tops.size()));
        for (const pugi::xpath_node& top : tops) {
            std::vector<CPending> pending{{top.node(), nullptr, matrix::Identity(), false, nullptr}};
            while (!pending.empty()) {
                CPending next = std::move(pending.back());
                pending.pop_back();
                Visit(next, pending);
            }
        }
    }

private:
    struct CPending {
        pugi::xml_node m_element;
        CBone* m_parent;  // null for a top-level node
        CMatrix m_parentWorld;
        bool m_parentAnimated;
        std::shared_ptr<const CInstanceChain> m_chain;
    };

    void Visit(const CPending& next, std::vector<CPending>& pending) {
        CMatrix world;
        bool animated = false;
        CBone* bone = ReadNode(next, &world, &animated);
        std::vector<CPending> children;
        for (pugi::xml_node child : next.m_element.children()) {
            std::string_view name = child.name();
            if (name == "node") {
                children.push_back({child, bone, world, animated, next.m_chain});
            } else if (name == "instance_node") {
                std::string_view url;
                if (!FindAttribute(child, "url", url)) continue;
                auto found = m_index.m_nodesById.find(ReferencedId(url));
                if (found == m_index.m_nodesById.end()) continue;
                if (CInstanceChain::Holds(next.m_chain, found->second) || found->second == next.m_element) {
                    m_document.Notice("an <instance_node> that instances itself is not followed");
                    continue;
                }
                auto chain = std::make_shared<const CInstanceChain>(CInstanceChain{found->second, next.m_chain});
                children.push_back({found->second, bone, world, animated, chain});
            } else if (name == "instance_geometry" || name == "instance_controller") {
                CInstance instance{child, bone, {}, animated, name == "instance_controller"};
                std::copy_n(world.m_elements, 16, instance.m_world);
                m_index.m_instances.push_back(instance);
            }
        }
        MakeRoom(m_document, bone->m_children, static_cast<int64_t>(children.size()));
        for (auto child = children.rbegin(); child != children.rend(); ++child) pending.push_back(std::move(*child));
    }

    // The node's bone: the palette bone its sid (or, for IDREF joints, its
    // id) names, unless that bone already has its place in the tree (a second
    // node naming it then gets a bone of its own, so the joint appears once
    // and the tree stays a tree).
    CBone* BoneFor(pugi::xml_node element, std::string_view id) {
        CBone* joint = nullptr;
        std::string_view sid;
        if (FindAttribute(element, "sid", sid)) {
            CText name;
            AssignUtf8(name, sid);
            auto found = m_index.m_jointsByName.find(name.View());
            if (found != m_index.m_jointsByName.end()) joint = found->second;
        }
        if (joint == nullptr) {
            auto found = m_index.m_jointsByNodeId.find(id);
            if (found != m_index.m_jointsByNodeId.end()) joint = found->second;
        }
        if (joint != nullptr && m_placed.insert(joint).second) return joint;
        std::unique_ptr<CBone> fresh = NewRecord<CBone>(m_document);
        m_placed.insert(fresh.get());
        return fresh.release();  // owned through the tree below
    }

    CBone* ReadNode(const CPending& pending, CMatrix* world, bool* animated) {
        pugi::xml_node element = pending.m_element;
        std::string_view id = RequireAttribute(element, "id");
        CBone* bone = BoneFor(element, id);
        CBone* parent = pending.m_parent;
        // Linked first, so that a stop below leaves the bone owned by the model.
        if (parent == nullptr) m_model.m_boneRoots->AppendPointer(bone);
        else parent->m_children->AppendPointer(bone);
        bone->m_parent = parent;
        AssignUtf8(bone->m_id, id);
        std::string_view type;
        if (FindAttribute(element, "type", type)) bone->m_type = type == "NODE" ? 1 : type == "JOINT" ? 2 : 0;
        CMatrix local = ComposeTransforms(ReadTransforms(m_document, element));
        ToFileOrder(local, bone->m_jointMatrix);
        *world = matrix::Multiply(local, pending.m_parentWorld);
        std::array<float, 16> bindWorld;
        std::copy_n(world->m_elements, 16, bindWorld.begin());
        m_index.m_bindWorlds.emplace(bone, bindWorld);
        *animated = pending.m_parentAnimated || m_index.m_animatedNodeIds.count(id) != 0;
        // An animated node is posed like a joint: it joins the palette (a skin
        // joint already is there), so that its tracks find it.
        if (m_index.m_animatedNodeIds.count(id) != 0) JoinPaletteAsRigidBone(m_model, m_document, bone, *world);
        if (m_index.m_paletteSlots.count(bone) != 0) m_index.m_paletteById.emplace(bone->m_id.View(), bone);
        return bone;
    }

    CModelData& m_model;
    CColladaDocument& m_document;
    CColladaIndex& m_index;
    std::unordered_set<const CBone*> m_placed;
};

}  // namespace

bool ImportColladaNodes(CModelData& model, CColladaDocument& document, std::string& stopReason) {
    return RunStep(stopReason, [&] {
        CNodeReader reader(model, document);
        reader.IndexDocument();
        reader.ReadScenes();
        PlaceInstances(model, document);
    });
}

}  // namespace collada
