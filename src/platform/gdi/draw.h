// platform::gdi drawing: the 2D routines the main window and the buttons paint
// with (clear, fill a rectangle, a line with a pen width, an image scaled into a
// rectangle, copying a rectangle between bitmaps, blending a coverage mask).
//
// Coordinates are pixels with y growing downwards; everything is clipped to the
// target bitmap, so callers may pass rectangles that stick out. Fills and lines
// are not anti-aliased (pixel centres decide); images are filtered (box filter
// when shrinking, bilinear when enlarging) and blended by their alpha.
// Any thread may draw, one thread per bitmap.
#pragma once

#include "platform/gdi/bitmap.h"

#include <cstdint>

namespace platform::gdi {

// Every pixel becomes color.
void Clear(CBitmap& target, std::uint32_t color);

// Pixels of rect become color (no blending, as a solid brush on an opaque target).
void FillRect(CBitmap& target, const CRect& rect, std::uint32_t color);

// A straight line from (x0, y0) to (x1, y1) drawn with a pen of the given width:
// the pixels whose centres lie in the band of that width around the segment
// (flat ends, as a pen without caps).
void DrawLine(CBitmap& target, float x0, float y0, float x1, float y1, float penWidth, std::uint32_t color);

// The whole of image, resampled to fill rect and blended over the target by its
// alpha. An empty image draws nothing.
void DrawImageScaled(CBitmap& target, const CBitmap& image, const CRect& rect);

// Copies source's rectangle (sourceX, sourceY, width, height) to (x, y) of the
// target unchanged, whatever the row orders of the two bitmaps.
void CopyRect(CBitmap& target, std::int32_t x, std::int32_t y, const CBitmap& source, const CRect& sourceRect);

// Blends color into the target at (x, y) through a coverage mask of
// maskWidth x maskHeight bytes (0 nothing, 255 full): the colour's alpha times
// the coverage decides how much of it shows. Pixels outside clip are left alone.
void BlendMask(CBitmap& target, std::int32_t x, std::int32_t y, const std::uint8_t* mask, std::int32_t maskWidth,
               std::int32_t maskHeight, std::uint32_t color, const CRect& clip);

// The part of rect inside bounds (width or height 0 when they do not meet).
CRect Intersect(const CRect& rect, const CRect& bounds);

}  // namespace platform::gdi
