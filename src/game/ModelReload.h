// Hot reload: a model triple loaded again from its files while the game runs.
//
// ReloadModel reads the model, its collider file, its textures and its clips
// afresh (CModelSource says which) and, when all of them load, puts the new
// triple in place of the old one in its object: same position in the
// object's lists, same key, current if the old one was. The object keeps its
// placement (scale, angles, position), its clip and its clock, so nothing
// jumps. Instances made from the object's model (the fence sections) are
// rebuilt on the new one with their own placement. The old triple is freed.
//
// When anything fails to load — a file that cannot be opened, one cut off
// inside a block, a model without geometry, a clip of another model, an image
// that does not decode — nothing changes and *problem says why.
//
// ModelFiles lists every file a loaded triple depends on, for watching.
//
// Threads: the caller holds the view's scene lock, so no tick runs; the
// renderer is idle between ticks. Like LoadModel, it changes the process's
// current directory while it reads, so nothing else may resolve relative
// paths meanwhile (call it on the thread that loaded the scene).
#pragma once

#include "game/ModelSource.h"

#include <string>
#include <vector>

class CModelRegistry;

bool ReloadModel(CModelRegistry& registry, const CModelSource& source, std::string* problem);

// The model file, the clips, the collider file and the texture files of the
// triple as it is loaded now, each relative to the start directory.
std::vector<std::u16string> ModelFiles(const CModelSource& source);
