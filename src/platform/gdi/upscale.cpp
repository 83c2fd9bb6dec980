#include "platform/gdi/upscale.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace platform::gdi {

namespace {

// Two pixels' B, G, R, A as eight 16-bit lanes (vector extensions of GCC and
// Clang: SSE2 on x86-64, NEON on ARM).
using CLanes = std::int16_t __attribute__((vector_size(16)));
using CBytes = std::uint8_t __attribute__((vector_size(8)));

constexpr std::int32_t ONE = 128;  // weights in 1/128: a difference of 255 times a weight fits 16 bits

// How an edge narrows the blend: at full strength the fraction f becomes
// (f - 1/2) * GAIN + 1/2, so that the change of colour takes 1/GAIN of a
// source pixel instead of a whole one. Full strength from a difference of
// EDGE_FULL levels between the two pixels blended; smooth shading, whose
// neighbours differ by a few levels, stays bilinear.
constexpr std::int32_t GAIN_TENTHS = 20;
constexpr std::int32_t EDGE_FULL = 96;
constexpr std::int32_t EDGE_STEPS = 16;
// The light sharpen: the blended value moves away from the two pixels' mean
// by this many 128ths of its distance from it.
constexpr std::int16_t SHARPEN = 32;

// weights[f][d]: the weight f of a blend (in 1/ONE) between two pixels whose
// brightness differs by d (0..255), narrowed by the edge's strength, which
// grows from nothing to full over EDGE_FULL levels in EDGE_STEPS steps.
using CWeightTable = std::array<std::array<std::int16_t, 256>, ONE + 1>;

const CWeightTable& EdgeWeights() {
    static const CWeightTable table = [] {
        CWeightTable result{};
        for (std::int32_t f = 0; f <= ONE; ++f) {
            const std::int32_t steep = std::clamp((f - ONE / 2) * GAIN_TENTHS / 10 + ONE / 2, 0, ONE);
            for (std::int32_t difference = 0; difference < 256; ++difference) {
                const std::int32_t edge = std::min(EDGE_STEPS, difference * EDGE_STEPS / EDGE_FULL);
                result[static_cast<std::size_t>(f)][static_cast<std::size_t>(difference)] =
                    static_cast<std::int16_t>(f + (steep - f) * edge / EDGE_STEPS);
            }
        }
        return result;
    }();
    return table;
}

// The same table for plain bilinear filtering: the weight whatever the difference.
const CWeightTable& PlainWeights() {
    static const CWeightTable table = [] {
        CWeightTable result{};
        for (std::int32_t f = 0; f <= ONE; ++f) result[static_cast<std::size_t>(f)].fill(static_cast<std::int16_t>(f));
        return result;
    }();
    return table;
}

// One target column's (or row's) two source columns and the weight of the second.
struct CTap {
    std::int32_t m_first, m_second;
    std::int16_t m_weight;
};

std::vector<CTap> Taps(std::int32_t sourceSize, std::int32_t targetSize) {
    std::vector<CTap> taps(static_cast<std::size_t>(targetSize));
    const double step = static_cast<double>(sourceSize) / targetSize;
    for (std::int32_t i = 0; i < targetSize; ++i) {
        double at = std::clamp((i + 0.5) * step - 0.5, 0.0, static_cast<double>(sourceSize - 1));
        auto first = static_cast<std::int32_t>(at);
        taps[static_cast<std::size_t>(i)] = CTap{first, std::min(first + 1, sourceSize - 1),
                                                 static_cast<std::int16_t>((at - first) * ONE + 0.5)};
    }
    return taps;
}

// A brightness for the edge test: (r + 2g + b) / 4.
std::int32_t Brightness(std::uint32_t color) {
    return static_cast<std::int32_t>((((color >> 16) & 0xFF) + 2 * ((color >> 8) & 0xFF) + (color & 0xFF)) >> 2);
}

// Two pixels' bytes (the first in the low half) as lanes.
CLanes Widen(std::uint64_t both) {
    CBytes bytes;
    std::memcpy(&bytes, &both, sizeof bytes);
    return __builtin_convertvector(bytes, CLanes);
}

CLanes Widen(std::uint32_t first, std::uint32_t second) { return Widen(first | (static_cast<std::uint64_t>(second) << 32)); }

// Back to bytes, each lane held to 0..255 first.
std::uint64_t Narrow(CLanes lanes) {
    lanes &= ~(lanes >> 15);             // negative: 0
    const CLanes above = (255 - lanes) >> 15;  // above 255: all ones
    lanes = (lanes & ~above) | (255 & above);
    const CBytes bytes = __builtin_convertvector(lanes, CBytes);
    std::uint64_t both = 0;
    std::memcpy(&both, &bytes, sizeof both);
    return both;
}

// Two target pixels, each a blend of two source pixels (near, far) by its
// weight, with the sharpen when sharp is set.
std::uint64_t BlendPair(CLanes near, CLanes far, std::int16_t weight0, std::int16_t weight1, bool sharp) {
    const CLanes weights = {weight0, weight0, weight0, weight0, weight1, weight1, weight1, weight1};
    CLanes blend = near + (((far - near) * weights + ONE / 2) >> 7);
    if (sharp) {
        const CLanes mean = (near + far + 1) >> 1;
        blend += ((blend - mean) * SHARPEN + ONE / 2) >> 7;
    }
    return Narrow(blend);
}

struct CFilter {
    const CWeightTable* m_weights = nullptr;
    bool m_sharp = false;
};

// Brightness values are 0..255: their difference indexes a weight table row.
std::size_t Difference(std::int32_t brightness0, std::int32_t brightness1) {
    return static_cast<std::size_t>(std::abs(brightness0 - brightness1));
}

// One target-wide line of a source row: the horizontal half of the scaling.
// brightness gets each pixel's brightness, for the vertical half's edge test.
void ScaleRow(const std::uint32_t* source, const std::vector<CTap>& columns, const std::vector<std::int32_t>& sourceBrightness,
              const CFilter& filter, std::uint32_t* line, std::int32_t* brightness) {
    const auto width = static_cast<std::int32_t>(columns.size());
    const CWeightTable& weights = *filter.m_weights;
    auto weightOf = [&](const CTap& tap) {
        return weights[static_cast<std::size_t>(tap.m_weight)][Difference(sourceBrightness[static_cast<std::size_t>(tap.m_first)],
                                                                          sourceBrightness[static_cast<std::size_t>(tap.m_second)])];
    };
    for (std::int32_t x = 0; x < width; x += 2) {
        const CTap& a = columns[static_cast<std::size_t>(x)];
        const CTap& b = columns[static_cast<std::size_t>(std::min(x + 1, width - 1))];
        const std::uint64_t pair = BlendPair(Widen(source[a.m_first], source[b.m_first]), Widen(source[a.m_second], source[b.m_second]),
                                             weightOf(a), weightOf(b), filter.m_sharp);
        std::memcpy(line + x, &pair, x + 1 < width ? 8 : 4);
    }
    if (brightness)
        for (std::int32_t x = 0; x < width; ++x) brightness[x] = Brightness(line[x]);
}

// The vertical half: target row out from the two lines above and below it.
void BlendLines(const std::uint32_t* upper, const std::uint32_t* lower, const std::int32_t* upperBrightness,
                const std::int32_t* lowerBrightness, std::int16_t weight, const CFilter& filter, std::uint32_t* out,
                std::int32_t width) {
    // The row's weight for each difference of brightness, looked up per pixel.
    const std::array<std::int16_t, 256>& byDifference = (*filter.m_weights)[static_cast<std::size_t>(weight)];
    auto weightAt = [&](std::int32_t x) { return byDifference[Difference(upperBrightness[x], lowerBrightness[x])]; };
    const bool sharp = filter.m_sharp;
    std::int32_t x = 0;
    for (; x + 1 < width; x += 2) {
        std::uint64_t above, below;  // two pixels of each line at once
        std::memcpy(&above, upper + x, sizeof above);
        std::memcpy(&below, lower + x, sizeof below);
        const std::uint64_t pair = BlendPair(Widen(above), Widen(below), weightAt(x), weightAt(x + 1), sharp);
        std::memcpy(out + x, &pair, sizeof pair);
    }
    if (x < width) {
        const std::uint64_t pair = BlendPair(Widen(upper[x], upper[x]), Widen(lower[x], lower[x]), weightAt(x), weightAt(x), sharp);
        std::memcpy(out + x, &pair, 4);
    }
}

// The scaled lines of the two source rows that a target row blends, kept
// while the next target rows need them too (the rows go down in order).
class CLineCache {
public:
    struct CLine {
        std::int32_t m_row = -1;
        std::vector<std::uint32_t> m_pixels;
        std::vector<std::int32_t> m_brightness;
    };

    CLineCache(const CBitmap& source, std::int32_t width, const CFilter& filter)
        : m_source(source), m_columns(Taps(source.Width(), width)), m_filter(filter),
          m_sourceBrightness(static_cast<std::size_t>(source.Width())) {
        for (CLine& line : m_lines) {
            line.m_pixels.resize(static_cast<std::size_t>(width));
            line.m_brightness.resize(static_cast<std::size_t>(width));
        }
    }

    // The lines of rows first and second (the same line when they are equal).
    std::pair<const CLine*, const CLine*> Pair(std::int32_t first, std::int32_t second) {
        CLine* upper = Find(first);
        if (!upper) upper = &Load(Spare(nullptr), first);
        CLine* lower = Find(second);
        if (!lower) lower = &Load(Spare(upper), second);
        return {upper, lower};
    }

private:
    CLine* Find(std::int32_t row) {
        for (CLine& line : m_lines)
            if (line.m_row == row) return &line;
        return nullptr;
    }

    // The line to overwrite: not keep, else the one of the upper row.
    CLine& Spare(const CLine* keep) {
        if (keep) return keep == &m_lines[0] ? m_lines[1] : m_lines[0];
        return m_lines[0].m_row <= m_lines[1].m_row ? m_lines[0] : m_lines[1];
    }

    CLine& Load(CLine& line, std::int32_t row) {
        const std::uint32_t* pixels = m_source.Row(row);
        // Plain bilinear weights do not depend on brightness: none is worked out.
        if (m_filter.m_sharp)
            for (std::size_t x = 0; x < m_sourceBrightness.size(); ++x) m_sourceBrightness[x] = Brightness(pixels[x]);
        ScaleRow(pixels, m_columns, m_sourceBrightness, m_filter, line.m_pixels.data(),
                 m_filter.m_sharp ? line.m_brightness.data() : nullptr);
        line.m_row = row;
        return line;
    }

    const CBitmap& m_source;
    std::vector<CTap> m_columns;
    CFilter m_filter;
    std::vector<std::int32_t> m_sourceBrightness;
    std::array<CLine, 2> m_lines;
};

void Scale(const CBitmap& source, CBitmap& target, const CFilter& filter) {
    if (source.IsEmpty() || target.IsEmpty()) return;
    if (source.Width() == target.Width() && source.Height() == target.Height()) {
        for (std::int32_t y = 0; y < target.Height(); ++y)
            std::memcpy(target.Row(y), source.Row(y), static_cast<std::size_t>(target.Width()) * 4);
        return;
    }
    const std::vector<CTap> rows = Taps(source.Height(), target.Height());
    CLineCache lines(source, target.Width(), filter);
    for (std::int32_t y = 0; y < target.Height(); ++y) {
        const CTap& row = rows[static_cast<std::size_t>(y)];
        const auto [upper, lower] = lines.Pair(row.m_first, row.m_second);
        BlendLines(upper->m_pixels.data(), lower->m_pixels.data(), upper->m_brightness.data(), lower->m_brightness.data(),
                   row.m_weight, filter, target.Row(y), target.Width());
    }
}

}  // namespace

void UpscaleSharp(const CBitmap& source, CBitmap& target) { Scale(source, target, CFilter{&EdgeWeights(), true}); }

void UpscaleBilinear(const CBitmap& source, CBitmap& target) { Scale(source, target, CFilter{&PlainWeights(), false}); }

}  // namespace platform::gdi
