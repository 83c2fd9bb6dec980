// The preview's picture: the centre of the rendered frame cut to the
// requested shape, scaled to the requested size, written as a PNG.
#pragma once

#include "platform/gdi/bitmap.h"

#include <cstdint>
#include <string>
#include <vector>

namespace view {

struct CCrop {
    int32_t m_x, m_y, m_width, m_height;
};

// The largest centred part of a frameWidth x frameHeight frame with the shape
// of a width x height picture.
CCrop CentredCrop(int32_t frameWidth, int32_t frameHeight, int32_t width, int32_t height);

// The cropped part of `frame` scaled to width x height (each output pixel the
// area-weighted mean of the frame pixels it covers), as opaque R, G, B, A
// bytes, top row first.
std::vector<uint8_t> CropAndScale(const platform::gdi::CBitmap& frame, const CCrop& crop, int32_t width, int32_t height);

// False when the file cannot be written.
bool WritePng(const std::string& path, const std::vector<uint8_t>& rgba, int32_t width, int32_t height);

}  // namespace view
