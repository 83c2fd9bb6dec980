// ImportGltf: reads a glTF 2.0 model (.gltf with external or data: buffers
// and images, or a binary .glb) into a CModelData, the same in-memory model
// that the .mdl reader and the COLLADA importer fill, so a model from any
// current 3D tool can be shown and animated.
//
// Use: construct an empty CModelData and call ImportGltf with the file name
// (relative to the current directory; the model loader makes the model file's
// folder current first). The importer fills m_modelId from the file name
// ("hat.glb" gives "hat") and the collections in the order of GltfSteps.h:
// images and materials, the node tree of the default scene (bones), the meshes
// its nodes place and their skins, the animations (one clip per glTF
// animation, named by it), and last the conversion of glTF's Y-up metres into
// the engine's Z-up metres. m_colliderFilePath stays empty.
//
// What is read: meshes (indexed with 8-, 16- or 32-bit indices, or not
// indexed; triangles, strips and fans; normals, flat ones made where the file
// has none; the texture-coordinate set the material's base colour texture
// names; vertex colours), pbrMetallicRoughness base colour factor and texture
// (images by relative file name, data: URI or buffer view), alphaMode MASK as
// the engine's cut-outs, node transforms (TRS or matrix), meshes placed more
// than once, skins (JOINTS_n / WEIGHTS_n of every component type, the eight
// strongest influences renormalised) and translation / rotation / scale
// animations (LINEAR, STEP, CUBICSPLINE) sampled onto the engine's clock.
// Morph targets, cameras, lights, metal/roughness, normal, occlusion and
// emissive maps and extensions are left out; `report.m_notices` says which.
//
// Results: false when the file cannot be read or is not glTF 2.0, and when
// the document is malformed (an accessor outside its buffer view, an index
// out of range, a value that is not finite, a node graph with a cycle, counts
// the data does not back, a URI that leaves the model's folder or names
// something other than a regular file) or needs more memory than its size
// allows: `report.m_problem` then says what and where (the caller names the
// file), and the model keeps what was appended before. Hostile documents
// cannot make the import crash, read out of bounds or hang, and the memory
// budget of the model readers covers the glTF library's own allocations.
//
// Called on the loading thread; keeps no state between calls. A large mesh's
// long loops and a long animation's sampling are shared with a second core
// where the machine has one (core/TwoCores.h), each joined before the step
// goes on.
#pragma once

#include "assets/CModelData.h"

#include <string>
#include <string_view>
#include <vector>

namespace gltf {

struct CGltfReport {
    bool m_loaded = false;    // the document was read and parsed
    bool m_complete = false;  // every step ran to its end
    std::string m_problem;    // why not, for people (UTF-8)
    std::vector<std::string> m_notices;  // what was left out or changed, for people (UTF-8)
};

bool ImportGltf(CModelData* model, std::u16string_view fileName, CGltfReport* report = nullptr);

// The model identifier of a file name: without a final ".gltf" or ".glb"
// (exactly, case and all) and without the folders before the last '/' or '\'.
std::u16string GltfModelId(std::u16string_view fileName);

// Whether the file name ends in ".gltf" or ".glb" (as written).
bool IsGltfFileName(std::u16string_view fileName);

}  // namespace gltf
