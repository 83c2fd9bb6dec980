// Every bone of a model once: the palette's bones and every bone of the
// trees under the roots, each listed a single time even where the palette
// and the trees share it. The importers walk it when they convert a whole
// model (units, axes). Pure; any thread.
#pragma once

#include "assets/CModelData.h"

#include <vector>

std::vector<CBone*> AllBones(const CModelData& model);
