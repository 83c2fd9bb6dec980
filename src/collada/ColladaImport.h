// ImportCollada: reads a COLLADA document (.dae) into a CModelData, the same
// in-memory model that the .mdl reader fills, so a model exported from any 3D
// tool can be shown and animated.
//
// Use: construct an empty CModelData and call ImportCollada with the file
// name (relative to the current directory; the model loader makes the model
// file's folder current first, as it does for .mdl files). The importer fills
// m_modelId from the file name ("mabu1.43a.dae" gives "mabu1.43a") and the
// collections in seven steps: images (textures), materials, geometries, skin
// controllers (weights and palette bones), the node hierarchy (the bone tree,
// and the placing of the meshes the nodes instance), the animations (one clip
// per <animation_clip>, else one "ColladaAnim_001", appended even when it has
// no tracks) and the conversion of units and axes. m_colliderFilePath stays
// empty. Clips from .ani files may be appended afterwards as for any model.
//
// What is read: images (URIs decoded), the diffuse texture (white base
// colour) or colour of phong and lambert effects (a missing material is
// grey); meshes of triangles, polylists, polygons (holes ignored), triangle
// strips and fans, as triangles whose corners keep their own normal, lowest
// texture-coordinate set and RGBA colour; skin controllers (Name_array or
// IDREF_array joints, at most eight influences renormalised, palette position
// 0 reserved: see ColladaScene.h); node trees with their transform elements,
// <instance_node> and library_nodes, and the meshes placed by
// <instance_geometry> (baked into the world) and <instance_controller>, with
// their <bind_material>; animations of matrices or of translate / rotate /
// scale elements, of joints and of plain nodes. <unit> and <up_axis> are
// converted into the engine's world (metres, Z up). Lines, line strips and
// everything else are ignored; `report.m_notices` says what was left out.
//
// Results: false when the file cannot be read or is not XML, or when there is
// no model (the model is left as it was). Otherwise the identifier is set and the steps run in
// order; when one finds required data missing (or the document would need
// more memory than its size allows), the import stops there, the model keeps
// everything already appended, and the result is false with the reason in
// `report`. The model loader may use either model; a converter should say why.
//
// Hostile documents cannot make the import crash, read out of bounds, recurse
// without bound or allocate for counts the data does not back.
//
// Called on the loading thread; keeps no state between calls.
#pragma once

#include "assets/CModelData.h"

#include <string>
#include <string_view>
#include <vector>

namespace collada {

struct CColladaReport {
    bool m_loaded = false;    // the document was read and parsed
    bool m_complete = false;  // all seven steps ran to their end
    std::string m_problem;    // why not, for people (UTF-8)
    std::vector<std::string> m_notices;  // what was left out or changed, for people (UTF-8)
};

// True when the document was read and all seven steps ran.
bool ImportCollada(CModelData* model, std::u16string_view fileName, CColladaReport* report = nullptr);

// The model identifier of a file name: without a final ".dae" (exactly, case
// and all) and without the folders before the last '/', '\' or line feed.
std::u16string ColladaModelId(std::u16string_view fileName);

}  // namespace collada
