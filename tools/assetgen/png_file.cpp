/*
 * Saves a raster as an 8-bit, four-channel PNG, creating any missing parent folders first; rows
 * are packed tightly, width × 4 bytes apart.
 */
#include "png_file.h"

#include <stb_image_write.h>

#include <system_error>

namespace assetgen {

bool WritePng(const std::filesystem::path& path, const CRaster& raster) {
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    if (error) return false;
    std::vector<std::uint8_t> rgba = raster.ToRgba8();
    return stbi_write_png(path.string().c_str(), raster.Width(), raster.Height(), 4, rgba.data(), raster.Width() * 4) != 0;
}

}  // namespace assetgen
