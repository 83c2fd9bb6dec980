// What the steps of one import learn about the document and hand on to the
// later steps: records by the ids the document gives them (hash maps, so an
// import stays linear in the number of ids), the geometries with the
// position each of their vertices came from, and the node instances that
// place them. Internal to src/collada; lives as long as its document.
#pragma once

#include "assets/CModelData.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <pugixml.hpp>

namespace collada {

// A geometry as the geometry step made it.
struct CGeometryInfo {
    CGeometry* m_geometry = nullptr;
    // The document's position index of every vertex: corners whose normal,
    // texture coordinate or colour differ got vertices of their own, and the
    // skin's weights (given per position) follow them through this.
    std::vector<int32_t> m_positionOfVertex;
    bool m_skinned = false;  // a skin controller deforms it
};

// A mesh that a node places: <instance_geometry> or <instance_controller>.
struct CInstance {
    pugi::xml_node m_element;  // the instance element (with its bind_material)
    CBone* m_node;             // the bone of the node that holds it
    float m_world[16];         // the node's world matrix, row-vector form
    bool m_animated;           // the node or one of its ancestors is animated
    bool m_controller;         // placed through a skin controller
};

// The first record wins for an id, as in the model's own look-ups.
template <class T> using CIdMap = std::unordered_map<std::string_view, T>;

struct CColladaIndex {
    CIdMap<pugi::xml_node> m_imagesById;
    CIdMap<size_t> m_materialsById;  // position in CModelData::m_materials
    CIdMap<CGeometryInfo> m_geometriesById;
    CIdMap<pugi::xml_node> m_controllersById;
    CIdMap<pugi::xml_node> m_libraryNodesById;
    // Palette bones by joint name (a Name_array joint: a node's sid) and by
    // the node id an IDREF_array joint names.
    std::unordered_map<std::u16string_view, CBone*> m_jointsByName;
    CIdMap<CBone*> m_jointsByNodeId;
    // Palette position of every bone the skins put into the palette.
    std::unordered_map<const CBone*, int64_t> m_paletteSlots;
    // Palette bones by their m_id, once the node step has given them one.
    std::unordered_map<std::u16string_view, CBone*> m_paletteById;
    CIdMap<pugi::xml_node> m_nodesById;  // the first node element of each id
    std::vector<CInstance> m_instances;  // in document order
    // World matrix (row-vector form) of every bone the node step made, at bind time.
    std::unordered_map<const CBone*, std::array<float, 16>> m_bindWorlds;
    // Ids of the nodes that an animation channel targets.
    std::unordered_set<std::string_view> m_animatedNodeIds;
    // Whether any bone has a skin's inverse bind matrix (the others get theirs from the tree).
    std::unordered_set<const CBone*> m_skinBound;
};

}  // namespace collada
