// The six title-bar button pictures: close (a cross), maximise (a square) and
// minimise (a bar), each normal and pressed ("Down": darker, the symbol sunk
// by two pixels). Written to <run>/pict/.
//
// No pixel is pure white: white is the main window's see-through colour key.
#pragma once

#include <filesystem>

namespace assetgen {

constexpr int BUTTON_PICTURE_SIZE = 64;

bool WriteButtonPictures(const std::filesystem::path& runDir);

}  // namespace assetgen
