// The steps of the glTF import, in the order ImportGltf runs them:
//
// 1. images and materials: a texture record per image that a material's base
//    colour uses, a material record per glTF material;
// 2. the node tree of the default scene: a bone per node with its local
//    matrix, world matrices at rest (a node reached twice, a cycle, stops);
// 3. skins: every joint into the palette with its inverse bind matrix;
// 4. meshes: a geometry per placement of a mesh by a node, static meshes
//    baked into the world (and bound rigidly to an animated node), skinned
//    ones in their own space with their weights;
// 5. animations: one clip per glTF animation, sampled onto the engine's clock;
// 6. axes: glTF's Y-up world into the engine's Z-up one (both in metres); the
//    vertices of skinned meshes were turned by step 4 as it read them.
//
// The order matters: meshes name materials and need the skins' palette and
// the nodes' world matrices; the animation step finds the bones the node step
// made. Each step appends complete records; a fault stops the import by
// throwing CGltfStop, and what was appended stays in the model.
// Internal to src/gltf.
#pragma once

#include "assets/CModelData.h"
#include "assets/RecordBudget.h"
#include "gltf/GltfDocument.h"

#include <memory>
#include <string>

namespace gltf {

void ImportGltfMaterials(CModelData& model, CGltfDocument& document);
void ImportGltfNodes(CModelData& model, CGltfDocument& document);
void ImportGltfSkins(CModelData& model, CGltfDocument& document);
void ImportGltfMeshes(CModelData& model, CGltfDocument& document);
void ImportGltfAnimations(CModelData& model, CGltfDocument& document);
void ConvertGltfAxes(CModelData& model, CGltfDocument& document);

// Positions or directions of glTF's Y-up world in the engine's Z-up one, in
// place: (x, y, z) -> (x, -z, y), `count` tuples of three.
void TuplesToZUp(float* tuples, int64_t count);

// A new zero-filled record with its defaults, charged to the budget.
template <class T> std::unique_ptr<T> NewRecord(CGltfDocument& document) {
    auto record = std::make_unique<T>();
    document.Charge(assets::Footprint(*record));
    return record;
}

// Appends `count` records to `array`, its growth charged first.
void AppendCharged(CGltfDocument& document, CArray* array, const void* records, int64_t count = 1);
// Counts `count` more records in `array`, its growth charged first; the first
// of them, which the caller must write in full.
uint8_t* AppendSpaceCharged(CGltfDocument& document, CArray* array, int64_t count);
template <class T> void AppendPointer(CGltfDocument& document, CArray* array, T* pointer) {
    AppendCharged(document, array, &pointer);
}

// UTF-8 text of the document into a record's text, cut to its capacity.
void AssignUtf8(CText& text, std::string_view utf8);

// Row-vector matrix <-> 16 floats in the order the model records keep them.
void ToRecordOrder(const CMatrix& m, float values[16]);

// The local matrix of a translation, rotation and scale (row-vector form).
CMatrix LocalMatrix(const CNodeTransform& transform);

// Puts a node's bone into the palette once (after the reserved origin); its
// inverse bind matrix becomes the inverse of its world matrix at rest unless
// a skin gave it one. Its palette position.
int64_t JoinPalette(CModelData& model, CGltfDocument& document, int node);

}  // namespace gltf
