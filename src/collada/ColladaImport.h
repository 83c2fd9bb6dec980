// ImportCollada: reads a COLLADA document (.dae) into a CModelData, the same
// in-memory model that the .mdl reader fills, so a model exported from any 3D
// tool can be shown and animated.
//
// Use: construct an empty CModelData and call ImportCollada with the file
// name (relative to the current directory; the model loader makes the model
// file's folder current first, as it does for .mdl files). The importer fills
// m_modelId from the file name ("mabu1.43a.dae" gives "mabu1.43a") and the
// collections in six steps: images (textures), materials, geometries, skin
// controllers (weights and palette bones), the node hierarchy (the bone tree)
// and the animations (one clip, "ColladaAnim_001", appended even when it has
// no tracks). m_colliderFilePath stays empty. Clips from .ani files may be
// appended afterwards as for any model.
//
// What is read: the 1.4-style subset of COLLADA: images, the diffuse texture
// or colour of phong and lambert effects, triangulated meshes (polylist or
// triangles), skin controllers, node trees with a matrix transform of sid
// "transform", and baked matrix animations. Everything else is ignored;
// numbers are used as written (no unit or up-axis conversion), matrices in the
// order the file lists them.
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

namespace collada {

struct CColladaReport {
    bool m_loaded = false;    // the document was read and parsed
    bool m_complete = false;  // all six steps ran to their end
    std::string m_problem;    // why not, for people (UTF-8)
};

// True when the document was read and all six steps ran.
bool ImportCollada(CModelData* model, std::u16string_view fileName, CColladaReport* report = nullptr);

// The model identifier of a file name: without a final ".dae" (exactly, case
// and all) and without the folders before the last '/', '\' or line feed.
std::u16string ColladaModelId(std::u16string_view fileName);

}  // namespace collada
