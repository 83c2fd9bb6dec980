/*
 * Draws anti-aliased shapes into a float RGBA buffer and exports it as bytes. Shapes are
 * signed-distance callables built from the distance helpers here. Paint samples a shape at every
 * pixel centre and blends the colour over what is already there, in premultiplied form. ToRgba8
 * undoes the premultiplication and quantises to 8 bits.
 */
#include "raster.h"

#include <algorithm>
#include <cmath>

namespace assetgen {

float RoundedBoxDistance(CVec2 point, CVec2 centre, CVec2 halfSize, float radius) {
    float qx = std::fabs(point.m_x - centre.m_x) - halfSize.m_x + radius;
    float qy = std::fabs(point.m_y - centre.m_y) - halfSize.m_y + radius;
    float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
    // Example: centre (0,0), halfSize (4,4), radius 1, point (6,0) gives qx 3, qy −3 and outside
    // 3, so the result is 3 − 1 = 2 pixels beyond the edge at x = 4.
    return outside + std::min(std::max(qx, qy), 0.0f) - radius;
}

float CapsuleDistance(CVec2 point, CVec2 from, CVec2 to, float radius) {
    float px = point.m_x - from.m_x, py = point.m_y - from.m_y;
    float dx = to.m_x - from.m_x, dy = to.m_y - from.m_y;
    // t is the point's projection onto the segment as a fraction of its length; clamping it makes
    // the ends round caps.
    float t = std::clamp((px * dx + py * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
    return std::hypot(px - dx * t, py - dy * t) - radius;
}

float BoxOutlineDistance(CVec2 point, CVec2 centre, float halfSide, float strokeWidth) {
    return std::fabs(RoundedBoxDistance(point, centre, CVec2{halfSide, halfSide}, 1.0f)) - strokeWidth / 2.0f;
}

CRaster::CRaster(std::int32_t width, std::int32_t height)
    : m_width(width), m_height(height), m_pixels(static_cast<std::size_t>(width * height), CColor{0, 0, 0, 0}) {}

void CRaster::Paint(const CShape& shape, CColor color, const std::function<CColor(CVec2)>& fill) {
    for (std::int32_t y = 0; y < m_height; ++y) {
        for (std::int32_t x = 0; x < m_width; ++x) {
            CVec2 centre{x + 0.5f, y + 0.5f};
            // A distance of −0.5 gives full coverage, 0 gives half, and +0.5 or more gives none: a
            // one-pixel ramp across the edge.
            float coverage = std::clamp(0.5f - shape(centre), 0.0f, 1.0f);
            if (coverage <= 0.0f) continue;
            CColor source = fill ? fill(centre) : color;
            float alpha = source.m_a * coverage;
            CColor& target = m_pixels[static_cast<std::size_t>(y * m_width + x)];
            target.m_r = source.m_r * alpha + target.m_r * (1.0f - alpha);
            target.m_g = source.m_g * alpha + target.m_g * (1.0f - alpha);
            target.m_b = source.m_b * alpha + target.m_b * (1.0f - alpha);
            target.m_a = alpha + target.m_a * (1.0f - alpha);
        }
    }
}

std::vector<std::uint8_t> CRaster::ToRgba8() const {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(m_pixels.size() * 4);
    auto toByte = [](float value) { return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f)); };
    for (const CColor& pixel : m_pixels) {
        // A pixel that was never painted has alpha 0 and comes out as 0, 0, 0, 0.
        float alpha = pixel.m_a;
        // Back from premultiplied to the straight alpha that PNG stores.
        float scale = alpha > 0.0f ? 1.0f / alpha : 0.0f;
        bytes.push_back(toByte(pixel.m_r * scale));
        bytes.push_back(toByte(pixel.m_g * scale));
        bytes.push_back(toByte(pixel.m_b * scale));
        bytes.push_back(toByte(alpha));
    }
    return bytes;
}

}  // namespace assetgen
