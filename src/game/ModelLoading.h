// Model loading: how a model file becomes a model triple of a scene object
// (model data, render model, collider set, tagged with a caller's key), how
// the current triple is switched, and how a further instance of a loaded
// object is made without reading anything again (the fence sections).
//
// LoadModel makes the model file's folder the current directory for the
// whole load, so texture names and the collider file path inside a model
// resolve next to the model file; the previous current directory is restored
// afterwards, on every path. Nothing else may resolve relative paths while it
// runs. ".mdl" files are read by the model reader, ".dae" files by the
// COLLADA importer, ".glb" and ".gltf" files by the glTF importer (the last
// four characters decide); an unreadable file gives an empty model, not a
// failure.
//
// Threads: LoadModel and CloneInstance on the start-up thread; SelectModel
// also from the frame tick, under the view's scene lock.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class CCharacterBase;
class CColliderSet;
class CRenderModel;
class CRenderer;

// Loads the .mdl, .dae, .glb or .gltf file at `path` into a new model triple
// of `object`, makes it current and tags it with `key`. False only for a path
// of four characters or fewer or an extension other than ".mdl" / ".dae" /
// ".glb" / "gltf" as its last four characters (exact case); the object then has no new model. A path without a folder loads from
// the current directory.
// The file to load for the game's model file `path`: a ".glb" or ".gltf"
// next to it under the same name (model/koya.glb for model/koya.mdl) when
// there is one, so a modder's glTF export takes the model's place; else
// `path` itself.
std::u16string PreferredModelFile(std::u16string_view path);

bool LoadModel(CCharacterBase* object, CRenderer* renderer, std::u16string_view path, std::u16string_view name,
               uint64_t key);

// Makes the model tagged `key` current and poses it. False, with nothing
// changed, when the object has no model with that key.
bool SelectModel(CCharacterBase* object, uint64_t key);

// Gives a freshly constructed object a shared instance of another object's
// current model: own transform, clock and constant blocks, the source's
// meshes, textures, skeleton, clips and collider geometry. False when there is
// no source render model. The source must outlive the instance.
bool CloneInstance(CCharacterBase* object, CRenderer* renderer, const CRenderModel* source,
                   const CColliderSet* sourceColliders, std::u16string_view name);
