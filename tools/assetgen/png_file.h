// Writing generated pictures as PNG files (stb_image_write): the same raster
// gives the same bytes on every build.
#pragma once

#include "raster.h"

#include <filesystem>

namespace assetgen {

// Creates the file's folder when needed. False when the file cannot be written.
bool WritePng(const std::filesystem::path& path, const CRaster& raster);

}  // namespace assetgen
