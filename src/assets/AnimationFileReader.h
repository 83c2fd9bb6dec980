// ReadAnimationFile: the reader of .ani animation clip files.
//
// A .ani file holds one skeletal clip of one model: TARGET_MODEL_ID (the
// model it belongs to), ANIMATION_ID, and per animated bone a track between
// ANIMATION_BEGIN and ANIMATION_END with TARGET (the bone's id), KEY_TIME (a
// line of key times) and POSE_MATRIX (one line of 16 numbers per key, up to
// POSE_MATRIX_END). The registry calls the reader once per file with the
// model the clip is for; the reader appends one CAnimation to m_animations.
//
// A track joins the clip only at its ANIMATION_END; its bone is looked up by
// id when TARGET is read (none when no palette bone has that id). TARGET,
// KEY_TIME and POSE_MATRIX outside a track (before the first ANIMATION_BEGIN,
// or between an ANIMATION_END and the next ANIMATION_BEGIN) are ignored, their
// value lines still consumed, as is an ANIMATION_END without a track: an
// ended track is closed, so it is never appended twice nor changed once the
// clip holds it. A track left open by a new ANIMATION_BEGIN or by the end of
// the file is dropped. Every token
// of a KEY_TIME line is a key time (a token that is not a number reads 0); a
// pose line with fewer than 16 numbers has the missing ones 0.
//
// Called on the loading thread.
#pragma once

#include "assets/CModelData.h"

#include <string_view>

namespace assets {

// False when the file cannot be opened or its TARGET_MODEL_ID names another
// model; nothing is added then. Otherwise appends the clip (even an empty one)
// and returns true.
bool ReadAnimationFile(CModelData* model, std::u16string_view fileName);

}  // namespace assets
