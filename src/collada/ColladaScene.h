// Placing the meshes that the nodes instance (<instance_geometry>,
// <instance_controller>), after the node step has built the tree:
//
// - a static mesh is baked into the world: its positions and normals are
//   moved by its node's world matrix (a mirroring matrix also turns its
//   triangles, so their fronts stay in front);
// - a static mesh under an animated node is baked the same way and bound
//   rigidly to that node's bone (weight 1), so the node's animation moves it;
// - a skinned mesh stays in its bind-shape space: its joints place it;
// - a mesh placed more than once gets a copy per further placement;
// - <bind_material> symbols are replaced by their target materials.
//
// A geometry that no node places keeps the document's own coordinates, and
// a material that polygons name but the document lacks is made neutral grey
// (polygons that name none get "ColladaDefaultMaterial"). Internal to src/collada.
#pragma once

#include "collada/ColladaDocument.h"
#include "core/Matrix.h"

namespace collada {

void PlaceInstances(CModelData& model, CColladaDocument& document);

// Palette position 0 is reserved: the vertex shaders and the collider update
// never skin with bone 0 (the game's own models keep an unused bone there),
// so the first palette bone of an import is a bone of its own, outside the
// tree, named PALETTE_ORIGIN_NAME, without id.
constexpr char16_t PALETTE_ORIGIN_NAME[] = u"ColladaPaletteOrigin";
void ReservePaletteOrigin(CModelData& model, CColladaDocument& document);

// Puts a node's bone into the palette (once) so that animation tracks and
// rigidly bound meshes reach it; its inverse bind matrix becomes the inverse
// of `world` (its world matrix at bind time, row-vector form) unless a skin
// gave it one. Its palette position.
int64_t JoinPaletteAsRigidBone(CModelData& model, CColladaDocument& document, CBone* bone, const CMatrix& world);

}  // namespace collada
