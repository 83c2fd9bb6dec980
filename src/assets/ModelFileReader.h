// ReadModelFile: the reader of .mdl model files.
//
// A .mdl file is 8-bit text: a model identifier and collider file path, then
// material, texture and geometry blocks (with float arrays, polygon data and
// weights), the bone palette (BONE_ARRAY) and bone trees (BONE), at top level
// in any order and number. The model loader calls the reader with a freshly
// constructed CModelData and a file name relative to the current directory (the
// model file's folder). A record joins the model only when its block's end key
// is read, so a block cut off by the end of the file adds nothing. Unknown
// lines are skipped, names are decoded from CP932, numbers read in the C
// locale. Hostile files cannot make the reader crash, read out of bounds or
// allocate beyond its budget (see CLineReader).
//
// Called on the loading thread.
#pragma once

#include "assets/CModelData.h"

#include <string_view>

namespace assets {

// False only when the file cannot be opened (the model stays as it was);
// otherwise reads the whole file into `model` and returns true.
bool ReadModelFile(CModelData* model, std::u16string_view fileName);

}  // namespace assets
