// The view's upscale: exact where nothing changes, edges kept sharper than
// bilinear filtering keeps them, smooth shading left as bilinear has it.
#include "platform/gdi/upscale.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace gdi = platform::gdi;

namespace {

gdi::CBitmap Filled(std::int32_t width, std::int32_t height, std::uint32_t color) {
    gdi::CBitmap bitmap(width, height);
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x) bitmap.SetPixel(x, y, color);
    return bitmap;
}

// Left half black, right half white: a vertical edge in the middle.
gdi::CBitmap Edge(std::int32_t width, std::int32_t height) {
    gdi::CBitmap bitmap = Filled(width, height, 0xFF000000u);
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = width / 2; x < width; ++x) bitmap.SetPixel(x, y, 0xFFFFFFFFu);
    return bitmap;
}

// Pixels of a row that are neither near black nor near white.
int TransitionWidth(const gdi::CBitmap& bitmap, std::int32_t y) {
    int count = 0;
    for (std::int32_t x = 0; x < bitmap.Width(); ++x) {
        std::uint32_t green = gdi::GreenOf(bitmap.Pixel(x, y));
        count += green > 25 && green < 230;
    }
    return count;
}

TEST(Upscale, APictureOfTheTargetsSizeIsCopiedAsItIs) {
    gdi::CBitmap source(7, 5);
    for (std::int32_t y = 0; y < 5; ++y)
        for (std::int32_t x = 0; x < 7; ++x) source.SetPixel(x, y, 0xFF000000u | static_cast<std::uint32_t>(x * 40 + y * 977));
    gdi::CBitmap target(7, 5, gdi::CBitmap::RowOrder::BottomUp);
    gdi::UpscaleSharp(source, target);
    for (std::int32_t y = 0; y < 5; ++y)
        for (std::int32_t x = 0; x < 7; ++x) EXPECT_EQ(target.Pixel(x, y), source.Pixel(x, y));
}

// Odd sizes, single rows and columns, a shrink: every pixel written, and a
// flat colour stays exactly that colour.
TEST(Upscale, FlatColourStaysFlatAtAnySize) {
    struct CCase {
        std::int32_t m_sourceWidth, m_sourceHeight, m_targetWidth, m_targetHeight;
    };
    for (const CCase& size : {CCase{1, 1, 5, 3}, CCase{3, 1, 7, 2}, CCase{682, 366, 1363, 731}, CCase{453, 243, 914, 514},
                              CCase{636, 346, 1280, 696}, CCase{9, 9, 4, 3}, CCase{2, 5, 3, 11}}) {
        const std::uint32_t color = 0xFF3A7FC4u;
        gdi::CBitmap target(size.m_targetWidth, size.m_targetHeight);
        gdi::UpscaleSharp(Filled(size.m_sourceWidth, size.m_sourceHeight, color), target);
        for (std::int32_t y = 0; y < target.Height(); ++y)
            for (std::int32_t x = 0; x < target.Width(); ++x)
                ASSERT_EQ(target.Pixel(x, y), color) << size.m_sourceWidth << "x" << size.m_sourceHeight << " to " << size.m_targetWidth
                                                     << "x" << size.m_targetHeight << " at " << x << "," << y;
    }
}

TEST(Upscale, AHardEdgeStaysNarrowerThanBilinearMakesIt) {
    for (int percent : {50, 70}) {
        const std::int32_t width = 100, height = 10;
        const gdi::CBitmap source = Edge(width * percent / 100, height * percent / 100);
        gdi::CBitmap sharp(width, height), bilinear(width, height);
        gdi::UpscaleSharp(source, sharp);
        gdi::UpscaleBilinear(source, bilinear);
        const int sharpWidth = TransitionWidth(sharp, height / 2), bilinearWidth = TransitionWidth(bilinear, height / 2);
        EXPECT_LT(sharpWidth, bilinearWidth) << percent << " %";
        EXPECT_LE(sharpWidth, 1) << percent << " %";
        // The edge stays where it was.
        EXPECT_LT(gdi::GreenOf(sharp.Pixel(width / 2 - 3, height / 2)), 25u);
        EXPECT_GT(gdi::GreenOf(sharp.Pixel(width / 2 + 3, height / 2)), 230u);
    }
}

TEST(Upscale, SmoothShadingStaysCloseToBilinear) {
    // Two levels a source pixel, as a lit slope: no edge anywhere.
    gdi::CBitmap source(64, 8);
    for (std::int32_t y = 0; y < 8; ++y)
        for (std::int32_t x = 0; x < 64; ++x) source.SetPixel(x, y, 0xFF000000u | static_cast<std::uint32_t>(60 + 2 * x) << 8);
    gdi::CBitmap sharp(128, 16), bilinear(128, 16);
    gdi::UpscaleSharp(source, sharp);
    gdi::UpscaleBilinear(source, bilinear);
    for (std::int32_t y = 0; y < 16; ++y)
        for (std::int32_t x = 0; x < 128; ++x)
            ASSERT_LE(std::abs(static_cast<int>(gdi::GreenOf(sharp.Pixel(x, y))) - static_cast<int>(gdi::GreenOf(bilinear.Pixel(x, y)))), 1)
                << x << "," << y;
}

TEST(Upscale, EmptyBitmapsAreLeftAlone) {
    gdi::CBitmap empty, target = Filled(3, 3, 0xFF112233u);
    gdi::UpscaleSharp(empty, target);
    EXPECT_EQ(target.Pixel(1, 1), 0xFF112233u);
    gdi::UpscaleSharp(target, empty);
    EXPECT_TRUE(empty.IsEmpty());
}

}  // namespace
