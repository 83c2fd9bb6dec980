// A small RGBA canvas for generated pictures: shapes are given as signed
// distance functions (negative inside) and painted with one pixel of
// anti-aliasing, so edges come out smooth and the bytes are the same on every
// build (no platform font or image library involved).
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace assetgen {

struct CColor {
    float m_r, m_g, m_b, m_a;  // 0..1, straight alpha
};

struct CVec2 {
    float m_x, m_y;
};

// Signed distance from a point to a shape's edge, in pixels.
using CShape = std::function<float(CVec2)>;

float RoundedBoxDistance(CVec2 point, CVec2 centre, CVec2 halfSize, float radius);
float CapsuleDistance(CVec2 point, CVec2 from, CVec2 to, float radius);
// A square outline of the given stroke width around centre.
float BoxOutlineDistance(CVec2 point, CVec2 centre, float halfSide, float strokeWidth);

class CRaster {
public:
    CRaster(std::int32_t width, std::int32_t height);

    std::int32_t Width() const { return m_width; }
    std::int32_t Height() const { return m_height; }

    // Paints shape with color; fill gives the colour at each pixel centre
    // (for gradients) and may be empty for a plain colour.
    void Paint(const CShape& shape, CColor color, const std::function<CColor(CVec2)>& fill = nullptr);
    // 8-bit R, G, B, A rows, top first.
    std::vector<std::uint8_t> ToRgba8() const;

private:
    std::int32_t m_width, m_height;
    std::vector<CColor> m_pixels;  // premultiplied while painting
};

}  // namespace assetgen
