/*
 * Cuts and resamples a rendered frame into the preview picture and writes it. CentredCrop picks
 * the frame region with the picture's shape. CropAndScale resamples that region to the picture
 * size with area-averaging taps from AreaTaps, first across each kept row and then down each
 * column. WritePng stores the resulting RGBA bytes.
 */
#include "PictureFile.h"

#include <stb_image_write.h>

#include <algorithm>
#include <cmath>

namespace view {

namespace {

// One input sample feeding an output sample: its position in the frame and its normalised share.
struct CTap {
    int32_t m_source;
    float m_weight;
};

// For each of `count` output samples over `length` input samples from
// `offset`: the inputs it covers and their shares of its area.
std::vector<std::vector<CTap>> AreaTaps(int32_t offset, int32_t length, int32_t count) {
    std::vector<std::vector<CTap>> taps(static_cast<size_t>(count));
    // For example, 1920 inputs to 960 outputs gives step 2, so output i covers [2i, 2i + 2) with
    // two taps of 0.5. Upscaling 2 to 3 gives step 0.667, and output 1 takes half of each input.
    double step = static_cast<double>(length) / count;
    for (int32_t i = 0; i < count; ++i) {
        double from = i * step, to = (i + 1) * step;
        double total = 0;
        for (auto s = static_cast<int32_t>(std::floor(from)); s < std::min<double>(std::ceil(to), length); ++s) {
            double overlap = std::min<double>(to, s + 1) - std::max<double>(from, s);
            // Skips an input that only touches the interval at its edge.
            if (overlap <= 0) continue;
            taps[static_cast<size_t>(i)].push_back({offset + s, static_cast<float>(overlap)});
            total += overlap;
        }
        // Dividing by the summed overlap makes the weights add up to 1.
        for (CTap& tap : taps[static_cast<size_t>(i)]) tap.m_weight = static_cast<float>(tap.m_weight / total);
    }
    return taps;
}

}  // namespace

// A 512 x 512 picture of a 1920 x 1080 frame gives 552960 < 983040, so the crop is 1080 x 1080 at
// x 420. A 1920 x 400 picture keeps the full width with a 400-pixel band at y 340. The max with 1
// keeps a shape such as 8192 x 1 from rounding a side to 0.
CCrop CentredCrop(int32_t frameWidth, int32_t frameHeight, int32_t width, int32_t height) {
    CCrop crop{0, 0, frameWidth, frameHeight};
    // Compare the shapes without rounding: width / height against frameWidth / frameHeight.
    if (static_cast<int64_t>(width) * frameHeight < static_cast<int64_t>(frameWidth) * height)
        crop.m_width = std::max<int32_t>(1, static_cast<int32_t>(std::lround(static_cast<double>(frameHeight) * width / height)));
    else
        crop.m_height = std::max<int32_t>(1, static_cast<int32_t>(std::lround(static_cast<double>(frameWidth) * height / width)));
    // These clamps keep a rounded side from exceeding the frame.
    crop.m_width = std::min(crop.m_width, frameWidth);
    crop.m_height = std::min(crop.m_height, frameHeight);
    crop.m_x = (frameWidth - crop.m_width) / 2;
    crop.m_y = (frameHeight - crop.m_height) / 2;
    return crop;
}

std::vector<uint8_t> CropAndScale(const platform::gdi::CBitmap& frame, const CCrop& crop, int32_t width, int32_t height) {
    auto columns = AreaTaps(crop.m_x, crop.m_width, width);
    auto rows = AreaTaps(crop.m_y, crop.m_height, height);
    // Horizontal pass over the kept rows, then the vertical one.
    std::vector<float> across(static_cast<size_t>(crop.m_height) * width * 3, 0.0f);
    // across holds crop.m_height rows of width output columns, three floats each, so the vertical
    // pass indexes it relative to crop.m_y.
    for (int32_t y = 0; y < crop.m_height; ++y) {
        const uint32_t* source = frame.Row(crop.m_y + y);
        float* target = across.data() + static_cast<size_t>(y) * width * 3;
        for (int32_t x = 0; x < width; ++x)
            for (const CTap& tap : columns[static_cast<size_t>(x)]) {
                uint32_t pixel = source[tap.m_source];
                target[x * 3 + 0] += tap.m_weight * platform::gdi::RedOf(pixel);
                target[x * 3 + 1] += tap.m_weight * platform::gdi::GreenOf(pixel);
                target[x * 3 + 2] += tap.m_weight * platform::gdi::BlueOf(pixel);
            }
    }
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            float sum[3] = {0, 0, 0};
            for (const CTap& tap : rows[static_cast<size_t>(y)]) {
                const float* source = across.data() + (static_cast<size_t>(tap.m_source - crop.m_y) * width + x) * 3;
                for (int c = 0; c < 3; ++c) sum[c] += tap.m_weight * source[c];
            }
            uint8_t* out = rgba.data() + (static_cast<size_t>(y) * width + x) * 4;
            // Each channel is rounded to the nearest byte and clamped to 0 to 255; alpha is always
            // opaque.
            for (int c = 0; c < 3; ++c) out[c] = static_cast<uint8_t>(std::clamp(std::lround(sum[c]), 0L, 255L));
            out[3] = 255;
        }
    return rgba;
}

bool WritePng(const std::string& path, const std::vector<uint8_t>& rgba, int32_t width, int32_t height) {
    // Rows are tightly packed at width * 4 bytes, and stbi_write_png returns 0 on failure.
    return stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4) != 0;
}

}  // namespace view
