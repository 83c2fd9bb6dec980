// WriteAnimationFile: writes one clip of a model as a .ani file that
// ReadAnimationFile appends back to that model as the same clip.
//
// TARGET_MODEL_ID names the model (left out when the model has no id, so the
// file is accepted by any model), ANIMATION_ID the clip, then one
// ANIMATION_BEGIN .. ANIMATION_END block per track in order with TARGET, the
// key times (over several KEY_TIME lines when they do not fit one; the reader
// appends each) and one POSE_MATRIX line per matrix up to POSE_MATRIX_END.
// A track's bone is found again by its target id when the file is read.
// Names changed to fit their lines are noted in `notes` (CFormatWriter).
//
// Any thread; model and clip are only read.
#pragma once

#include "assets/CModelData.h"
#include "assets/FormatWriter.h"

#include <string_view>

namespace assets {

// False when the file cannot be written.
bool WriteAnimationFile(const CModelData& model, const CAnimation& clip, std::u16string_view fileName,
                        CWriteNotes* notes = nullptr);

}  // namespace assets
