// platform::image: decoding image files (PNG, JPEG, BMP, TGA, GIF, ...) into
// CPU bitmaps with stb_image.
//
// A file that is missing, unreadable, corrupt, of an unknown kind or absurdly
// large gives an empty bitmap: callers draw nothing for it and go on, so a bad
// picture never stops the program. Decoded bitmaps are top-down 0xAARRGGBB.
// Thread-safe: no shared state.
#pragma once

#include "platform/gdi/bitmap.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace platform::image {

// Largest accepted side, so a lying header cannot make us allocate gigabytes.
constexpr std::int32_t MAX_IMAGE_SIDE = 16384;

gdi::CBitmap LoadImageFile(std::u16string_view path);
gdi::CBitmap DecodeImage(const std::uint8_t* bytes, std::size_t size);

}  // namespace platform::image
