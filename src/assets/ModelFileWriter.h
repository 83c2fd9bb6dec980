// WriteModelFile: writes a CModelData as a .mdl file that ReadModelFile reads
// back into the same model.
//
// Order of the file: MODEL_ID, COLLIDER_FILE_PATH (when set), the materials,
// textures and geometries in collection order, the bone palette (BONE_ARRAY,
// split over several lines when the names do not fit one) and then one BONE
// tree per root, depth-first, children in order. Clips are not part of a .mdl
// file; WriteAnimationFile writes them.
//
// What the format cannot hold is noted in `notes` (the file is still
// written): names changed to fit their lines (CFormatWriter), a palette bone
// with an empty name (it cannot be a BONE_ARRAY token), the id, type and
// matrices of a palette bone that is not in the bone tree (the format gives
// such a bone only its name), and a bone reached twice in the tree (written
// at its first place only).
//
// Any thread; the model is only read.
#pragma once

#include "assets/CModelData.h"
#include "assets/FormatWriter.h"

#include <string_view>

namespace assets {

// False when the file cannot be written.
bool WriteModelFile(const CModelData& model, std::u16string_view fileName, CWriteNotes* notes = nullptr);

}  // namespace assets
