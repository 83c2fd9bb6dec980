// The game's models, clips, colliders and their textures, written into
// <run>/model/ with the engine's own writers, so the files hold exactly what
// the readers take back (any name or value the formats could not keep fails
// the generation). The files are those the scene loads, named by the game's
// content manifest (game/GameContent.h):
//
//   mabu.mdl (+ mabu_stop.ani, mabu_walk.ani, mabu_attack.ani, mabu.cdr)
//   mabu_stick.mdl (+ mabu_stick_stop.ani, mabu_stick_walk.ani, mabu_stick_attack.ani, mabu_stick.cdr)
//   dezuv_normal.mdl (+ dezuv_stand.ani, dezuv_walk.ani, dezuv_down_up.ani, dezuv_normal.cdr)
//   dezuv_down.mdl (+ dezuv_down.ani, dezuv_down_down.ani, dezuv_down.cdr)
//   jimen.mdl, koya.mdl, saku.mdl (+ their .cdr)
//
// and the PNG textures the models name (textures.h).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace assetgen {

// False when a file cannot be written or would not read back as built;
// the reason is printed to stderr.
bool WriteGameModels(const std::filesystem::path& runDir);

// Every file WriteGameModels writes, relative to the run directory.
std::vector<std::string> GameModelFiles();

}  // namespace assetgen
