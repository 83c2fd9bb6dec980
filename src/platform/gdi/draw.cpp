/*
 * Implements the clipped 2D drawing routines on CBitmap. Each routine first narrows its work to
 * Intersect of its rectangle with the target's bounds (and, for masks, the clip), then walks rows
 * through CBitmap::Row so the target's row order never matters. Fills, lines and copies store
 * colours as they are, while DrawImageScaled and BlendMask mix through BlendOver. Image scaling is
 * separable: AxisTaps builds one weight list per output column and one per output row, and Sample
 * combines a column list with a row list for each target pixel.
 */
#include "platform/gdi/draw.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace platform::gdi {

namespace {

// Rounded integer mix of one 0..255 channel: source 255 over target 0 at alpha 128 gives (32640 +
// 127) / 255 = 128.
std::uint32_t BlendChannel(std::uint32_t source, std::uint32_t target, std::uint32_t alpha) {
    return (source * alpha + target * (255 - alpha) + 127) / 255;
}

// Source-over blending of one colour with an effective alpha of 0..255.
std::uint32_t BlendOver(std::uint32_t target, std::uint32_t color, std::uint32_t alpha) {
    // Alpha 0 leaves the pixel as it was and 255 replaces it outright (forced opaque), skipping
    // the arithmetic.
    if (alpha == 0) return target;
    if (alpha == 255) return WithAlpha(color, 255);
    // The result's alpha is alpha plus the target's alpha scaled by what is left; over an opaque
    // target it stays 255, since (255 * (255 - alpha) + 127) / 255 is exactly 255 - alpha.
    std::uint32_t outAlpha = alpha + (AlphaOf(target) * (255 - alpha) + 127) / 255;
    return (outAlpha << 24) | (BlendChannel(RedOf(color), RedOf(target), alpha) << 16) |
           (BlendChannel(GreenOf(color), GreenOf(target), alpha) << 8) |
           BlendChannel(BlueOf(color), BlueOf(target), alpha);
}

// One output pixel's filter along one axis: source indices and their weights.
struct CTaps {
    // Source index of the first weight; the k-th weight belongs to source index m_first + k.
    std::int32_t m_first = 0;
    std::vector<float> m_weights;
};

// Resampling weights for every output position of one axis: the overlap of the
// output pixel's footprint with each source pixel when shrinking, a bilinear
// pair when enlarging. Weights of one output position sum to 1.
std::vector<CTaps> AxisTaps(std::int32_t sourceSize, std::int32_t targetSize) {
    std::vector<CTaps> taps(static_cast<std::size_t>(targetSize));
    double scale = static_cast<double>(sourceSize) / targetSize;
    for (std::int32_t i = 0; i < targetSize; ++i) {
        CTaps& tap = taps[static_cast<std::size_t>(i)];
        // Shrinking, for example 10 source pixels to 4: scale is 2.5, output 1 covers 2.5..5.0 and
        // takes sources 2, 3 and 4 with weights 0.2, 0.4 and 0.4.
        if (scale > 1.0) {
            double begin = i * scale, end = (i + 1) * scale;
            tap.m_first = static_cast<std::int32_t>(std::floor(begin));
            // The last index is held inside the source so a footprint that ends past the edge
            // never reads beyond the row.
            std::int32_t last = std::min(sourceSize - 1, static_cast<std::int32_t>(std::ceil(end)) - 1);
            for (std::int32_t s = tap.m_first; s <= last; ++s)
                tap.m_weights.push_back(static_cast<float>((std::min(end, s + 1.0) - std::max(begin, double(s))) / scale));
        } else {
            // Enlarging (and a scale of exactly 1) maps the output pixel's centre back into source
            // coordinates; for 2 to 4 pixels, output 1 lands on 0.25 and blends sources 0 and 1 by
            // 0.75 and 0.25.
            double centre = (i + 0.5) * scale - 0.5;
            std::int32_t left = static_cast<std::int32_t>(std::floor(centre));
            float fraction = static_cast<float>(centre - left);
            std::int32_t a = std::clamp(left, 0, sourceSize - 1), b = std::clamp(left + 1, 0, sourceSize - 1);
            tap.m_first = a;
            tap.m_weights = {1.0f - fraction};
            // At the borders both indices clamp to one pixel (output 0 of 2 to 4 lands on -0.25),
            // so a single tap of weight 1 replaces the pair.
            if (b != a) tap.m_weights.push_back(fraction);
            else tap.m_weights[0] = 1.0f;
        }
    }
    return taps;
}

// The filtered colour of the source under one output pixel, averaged with
// premultiplied alpha so that transparent pixels do not darken the edges.
std::uint32_t Sample(const CBitmap& image, const CTaps& column, const CTaps& row) {
    // sum[0] collects weighted alpha; the others collect colour times weighted alpha, that is
    // premultiplied colour.
    float sum[4] = {0, 0, 0, 0};
    for (std::size_t j = 0; j < row.m_weights.size(); ++j) {
        const std::uint32_t* line = image.Row(row.m_first + static_cast<std::int32_t>(j));
        for (std::size_t i = 0; i < column.m_weights.size(); ++i) {
            std::uint32_t pixel = line[column.m_first + static_cast<std::int32_t>(i)];
            float weight = row.m_weights[j] * column.m_weights[i];
            float alpha = AlphaOf(pixel) * weight;
            sum[0] += alpha;
            sum[1] += RedOf(pixel) * alpha;
            sum[2] += GreenOf(pixel) * alpha;
            sum[3] += BlueOf(pixel) * alpha;
        }
    }
    // A footprint with no alpha at all yields transparent black and avoids dividing by zero below.
    if (sum[0] <= 0.0f) return 0;
    // Dividing by the alpha sum undoes the premultiplication, so only the visible contributors
    // decide the colour.
    auto channel = [&](float value) { return static_cast<std::uint32_t>(std::clamp(value / sum[0] + 0.5f, 0.0f, 255.0f)); };
    std::uint32_t alpha = static_cast<std::uint32_t>(std::clamp(sum[0] + 0.5f, 0.0f, 255.0f));
    return (alpha << 24) | (channel(sum[1]) << 16) | (channel(sum[2]) << 8) | channel(sum[3]);
}

}  // namespace

// Edges are computed in 64 bits so that x + width cannot overflow near the int32 limits; a result
// with no overlap keeps the clipped top-left corner with zero size, so the row loops of the
// routines here run zero times.
CRect Intersect(const CRect& rect, const CRect& bounds) {
    std::int64_t left = std::max<std::int64_t>(rect.m_x, bounds.m_x);
    std::int64_t top = std::max<std::int64_t>(rect.m_y, bounds.m_y);
    std::int64_t right = std::min<std::int64_t>(std::int64_t(rect.m_x) + rect.m_width, std::int64_t(bounds.m_x) + bounds.m_width);
    std::int64_t bottom = std::min<std::int64_t>(std::int64_t(rect.m_y) + rect.m_height, std::int64_t(bounds.m_y) + bounds.m_height);
    if (right <= left || bottom <= top) return CRect{static_cast<std::int32_t>(left), static_cast<std::int32_t>(top), 0, 0};
    return CRect{static_cast<std::int32_t>(left), static_cast<std::int32_t>(top), static_cast<std::int32_t>(right - left),
                 static_cast<std::int32_t>(bottom - top)};
}

// Clear is FillRect over the whole bounds, so it overwrites every pixel, alpha included, rather
// than blending.
void Clear(CBitmap& target, std::uint32_t color) { FillRect(target, target.Bounds(), color); }

void FillRect(CBitmap& target, const CRect& rect, std::uint32_t color) {
    CRect area = Intersect(rect, target.Bounds());
    for (std::int32_t y = area.m_y; y < area.m_y + area.m_height; ++y)
        std::fill_n(target.Row(y) + area.m_x, area.m_width, color);
}

// Example: from (0, 0) to (4, 0) with pen width 2, pixel row 0 has its centres 0.5 across and row
// -1 has -0.5, so both rows are set, while row 1 at 1.5 across is not.
void DrawLine(CBitmap& target, float x0, float y0, float x1, float y1, float penWidth, std::uint32_t color) {
    float dx = x1 - x0, dy = y1 - y0;
    float length = std::sqrt(dx * dx + dy * dy);
    // A zero-length segment has no direction and draws nothing, however wide the pen.
    if (length <= 0.0f || penWidth <= 0.0f) return;
    float ux = dx / length, uy = dy / length, half = penWidth / 2.0f;
    // Bounding box of the band, then a pixel-centre test in the line's frame.
    float left = std::min(x0, x1) - half, right = std::max(x0, x1) + half;
    float top = std::min(y0, y1) - half, bottom = std::max(y0, y1) + half;
    // The box is widened by one pixel to cover the rounding of both ends; the exact test below
    // decides which of its pixels are set.
    CRect box{static_cast<std::int32_t>(std::floor(left)), static_cast<std::int32_t>(std::floor(top)),
              static_cast<std::int32_t>(std::ceil(right) - std::floor(left)) + 1,
              static_cast<std::int32_t>(std::ceil(bottom) - std::floor(top)) + 1};
    CRect area = Intersect(box, target.Bounds());
    for (std::int32_t y = area.m_y; y < area.m_y + area.m_height; ++y) {
        std::uint32_t* row = target.Row(y);
        for (std::int32_t x = area.m_x; x < area.m_x + area.m_width; ++x) {
            float px = x + 0.5f - x0, py = y + 0.5f - y0;
            // along is the distance from (x0, y0) in the line's direction and across the signed
            // distance perpendicular to it; the band test uses both.
            float along = px * ux + py * uy, across = px * -uy + py * ux;
            if (along >= 0.0f && along <= length && std::fabs(across) <= half) row[x] = color;
        }
    }
}

void DrawImageScaled(CBitmap& target, const CBitmap& image, const CRect& rect) {
    if (image.IsEmpty() || rect.m_width <= 0 || rect.m_height <= 0) return;
    CRect area = Intersect(rect, target.Bounds());
    if (area.m_width == 0) return;
    // Taps are built for the whole rect and indexed by offset from its corner, so a rect clipped
    // by the target shows the matching part of the image, not a squeezed whole.
    std::vector<CTaps> columns = AxisTaps(image.Width(), rect.m_width);
    std::vector<CTaps> rows = AxisTaps(image.Height(), rect.m_height);
    for (std::int32_t y = area.m_y; y < area.m_y + area.m_height; ++y) {
        std::uint32_t* line = target.Row(y);
        const CTaps& row = rows[static_cast<std::size_t>(y - rect.m_y)];
        for (std::int32_t x = area.m_x; x < area.m_x + area.m_width; ++x) {
            std::uint32_t sample = Sample(image, columns[static_cast<std::size_t>(x - rect.m_x)], row);
            // The sample is not premultiplied, so its own alpha serves as the blend weight.
            line[x] = BlendOver(line[x], sample, AlphaOf(sample));
        }
    }
}

void CopyRect(CBitmap& target, std::int32_t x, std::int32_t y, const CBitmap& source, const CRect& sourceRect) {
    // A source pixel (sx, sy) lands on (sx + shiftX, sy + shiftY).
    std::int32_t shiftX = x - sourceRect.m_x, shiftY = y - sourceRect.m_y;
    // Clipping the source first and then the shifted result against the target keeps both reads
    // and writes in bounds, and copying through Row lets the two row orders differ.
    CRect from = Intersect(sourceRect, source.Bounds());
    CRect to = Intersect(CRect{from.m_x + shiftX, from.m_y + shiftY, from.m_width, from.m_height}, target.Bounds());
    for (std::int32_t row = to.m_y; row < to.m_y + to.m_height; ++row)
        std::copy_n(source.Row(row - shiftY) + (to.m_x - shiftX), to.m_width, target.Row(row) + to.m_x);
}

void BlendMask(CBitmap& target, std::int32_t x, std::int32_t y, const std::uint8_t* mask, std::int32_t maskWidth,
               std::int32_t maskHeight, std::uint32_t color, const CRect& clip) {
    CRect area = Intersect(Intersect(CRect{x, y, maskWidth, maskHeight}, clip), target.Bounds());
    for (std::int32_t row = area.m_y; row < area.m_y + area.m_height; ++row) {
        std::uint32_t* line = target.Row(row);
        // The mask stays aligned to (x, y): clipping only changes which of its rows and columns
        // are read, each row being maskWidth bytes long.
        const std::uint8_t* coverage = mask + static_cast<std::size_t>(row - y) * static_cast<std::size_t>(maskWidth);
        for (std::int32_t column = area.m_x; column < area.m_x + area.m_width; ++column) {
            // Coverage scales the colour's alpha: coverage 128 of an opaque colour gives (128 *
            // 255 + 127) / 255 = 128.
            std::uint32_t alpha = (coverage[column - x] * AlphaOf(color) + 127) / 255;
            line[column] = BlendOver(line[column], color, alpha);
        }
    }
}

}  // namespace platform::gdi
