/*
 * Tests the gdi drawing helpers on small CBitmap images: packing colour channels, clipped fills in
 * both row orders, thick and diagonal lines, copying between row orders, scaled and alpha-blended
 * images, and mask blending. Each test builds bitmaps, draws into them and checks single pixels or
 * counts of one colour. Pixel coordinates read the image upright whatever the row order, and a
 * bitmap that was never cleared reads as 0.
 */
#include "platform/gdi/draw.h"

#include <gtest/gtest.h>

namespace gdi = platform::gdi;

namespace {

// Colours are ARGB words with alpha in the top byte.
constexpr std::uint32_t RED = 0xFFFF0000u, BLUE = 0xFF0000FFu, BLACK = 0xFF000000u;

// Counts the pixels equal to color, scanning every row and column.
int CountPixels(const gdi::CBitmap& bitmap, std::uint32_t color) {
    int count = 0;
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x) count += bitmap.Pixel(x, y) == color;
    return count;
}

}  // namespace

TEST(Draw, ColorFromArgbUsesOnlyTheLowBytes) {
    // Only the low byte of each channel is kept: 300 becomes 44 (0x2C), and 70 is 0x46.
    EXPECT_EQ(gdi::ColorFromArgb(255, 300, 70, 70), 0xFF2C4646u);
    // -1 keeps its low byte 0xFF, 256 becomes 0, and 511 becomes 0xFF.
    EXPECT_EQ(gdi::ColorFromArgb(-1, 0, 256, 511), 0xFF0000FFu);
}

TEST(Draw, FillIsClippedToTheBitmapInEitherRowOrder) {
    for (auto order : {gdi::CBitmap::RowOrder::TopDown, gdi::CBitmap::RowOrder::BottomUp}) {
        gdi::CBitmap bitmap(10, 8, order);
        gdi::Clear(bitmap, BLACK);
        // The rect is x, y, width, height: columns -5 to 2 clip to 0 to 2, and rows 6 onward clip
        // to 6 and 7, giving 3 × 2 pixels.
        gdi::FillRect(bitmap, gdi::CRect{-5, 6, 8, 100}, RED);
        EXPECT_EQ(CountPixels(bitmap, RED), 3 * 2);
        EXPECT_EQ(bitmap.Pixel(0, 7), RED);
        EXPECT_EQ(bitmap.Pixel(3, 7), BLACK);
        EXPECT_EQ(bitmap.Pixel(0, 5), BLACK);
    }
    // The bottom row of a bottom-up bitmap is stored first.
    gdi::CBitmap bottomUp(2, 2, gdi::CBitmap::RowOrder::BottomUp);
    bottomUp.SetPixel(1, 1, RED);
    // Row y = 1 is the bottom row, stored first, so pixel (1, 1) is word 1.
    EXPECT_EQ(bottomUp.Bits()[1], RED);
}

TEST(Draw, AnEightPixelPenOnTheEdgeShowsAsAFourPixelBand) {
    gdi::CBitmap bitmap(40, 30);
    gdi::Clear(bitmap, BLACK);
    // An 8-pixel pen centred on x = 40 spans 36 to 44, and only columns 36 to 39 lie inside the
    // bitmap.
    gdi::DrawLine(bitmap, 40, 0, 40, 30, 8.0f, RED);  // right edge
    gdi::DrawLine(bitmap, 0, 30, 0, 0, 8.0f, BLUE);   // left edge
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 40; ++x) {
            std::uint32_t expected = x >= 36 ? RED : x < 4 ? BLUE : BLACK;
            ASSERT_EQ(bitmap.Pixel(x, y), expected) << x << "," << y;
        }
    }
}

TEST(Draw, ADiagonalLineCoversTheBandAroundTheSegmentOnly) {
    gdi::CBitmap bitmap(20, 20);
    gdi::DrawLine(bitmap, 2, 2, 17, 17, 2.0f, RED);
    EXPECT_EQ(bitmap.Pixel(10, 10), RED);
    EXPECT_EQ(bitmap.Pixel(2, 2), RED);
    // (10, 14) is about 2.8 pixels from the line y = x, outside the band of half-width 1.
    EXPECT_EQ(bitmap.Pixel(10, 14), 0u);  // off the band
    EXPECT_EQ(bitmap.Pixel(0, 0), 0u);    // before the start: flat ends
    EXPECT_EQ(bitmap.Pixel(19, 19), 0u);
}

TEST(Draw, CopyRectKeepsTheImageUprightAcrossRowOrders) {
    gdi::CBitmap source(4, 4, gdi::CBitmap::RowOrder::BottomUp);
    source.SetPixel(0, 0, RED);
    source.SetPixel(3, 3, BLUE);
    gdi::CBitmap target(6, 6);
    // The bottom-up source's (0, 0) lands upright at the target's (1, 1).
    gdi::CopyRect(target, 1, 1, source, source.Bounds());
    EXPECT_EQ(target.Pixel(1, 1), RED);
    EXPECT_EQ(target.Pixel(4, 4), BLUE);
    // Parts outside either bitmap are cut off, not wrapped.
    gdi::CBitmap small(2, 2);
    // Shifted by -3, only source pixel (3, 3) falls inside; the other three pixels stay 0.
    gdi::CopyRect(small, -3, -3, source, source.Bounds());
    EXPECT_EQ(small.Pixel(0, 0), BLUE);
    EXPECT_EQ(CountPixels(small, 0u), 3);
}

TEST(Draw, ScaledImagesKeepTheirColoursAndBlendByAlpha) {
    gdi::CBitmap image(8, 8);
    gdi::Clear(image, RED);
    for (gdi::CRect rect : {gdi::CRect{2, 2, 3, 3}, gdi::CRect{0, 0, 20, 20}}) {
        gdi::CBitmap target(20, 20);
        gdi::Clear(target, BLACK);
        gdi::DrawImageScaled(target, image, rect);
        // A 3 × 3 rect gives 9 red pixels and the full rect 400, all exactly red.
        EXPECT_EQ(CountPixels(target, RED), rect.m_width * rect.m_height);
    }
    // Half-transparent white over black gives mid grey, opaque.
    gdi::CBitmap veil(2, 2);
    // Alpha 0x80 over black gives 0x80 in each channel.
    gdi::Clear(veil, 0x80FFFFFFu);
    gdi::CBitmap target(4, 4);
    gdi::Clear(target, BLACK);
    gdi::DrawImageScaled(target, veil, target.Bounds());
    EXPECT_EQ(target.Pixel(1, 1), 0xFF808080u);
    // A fully transparent image leaves the target as it was.
    gdi::DrawImageScaled(target, gdi::CBitmap(3, 3), target.Bounds());
    EXPECT_EQ(target.Pixel(1, 1), 0xFF808080u);
}

TEST(Draw, ShrinkingAveragesTheCoveredPixels) {
    gdi::CBitmap stripes(4, 1);
    stripes.SetPixel(0, 0, 0xFFFFFFFFu);
    stripes.SetPixel(1, 0, BLACK);
    stripes.SetPixel(2, 0, 0xFFFFFFFFu);
    stripes.SetPixel(3, 0, BLACK);
    gdi::CBitmap target(2, 1);
    gdi::DrawImageScaled(target, stripes, target.Bounds());
    // Each target pixel covers one white and one black source pixel, and their average rounds to
    // 0x80.
    EXPECT_EQ(target.Pixel(0, 0), 0xFF808080u);
    EXPECT_EQ(target.Pixel(1, 0), 0xFF808080u);
}

TEST(Draw, MaskBlendingScalesCoverageByTheColoursAlphaInsideTheClip) {
    gdi::CBitmap target(4, 1);
    gdi::Clear(target, BLACK);
    const std::uint8_t mask[4] = {255, 255, 128, 0};
    // The clip covers x = 1 and 2. A mask value of 128 scales 200 (0xC8) down to about 100 (0x64).
    gdi::BlendMask(target, 0, 0, mask, 4, 1, 0xFFC8C8C8u, gdi::CRect{1, 0, 3, 1});
    EXPECT_EQ(target.Pixel(0, 0), BLACK);        // outside the clip
    EXPECT_EQ(target.Pixel(1, 0), 0xFFC8C8C8u);  // full coverage
    EXPECT_EQ(target.Pixel(2, 0), 0xFF646464u);  // half
    EXPECT_EQ(target.Pixel(3, 0), BLACK);        // none
    gdi::Clear(target, BLACK);
    // Colour alpha 0x80 halves full coverage, so 200 again becomes 100.
    gdi::BlendMask(target, 0, 0, mask, 4, 1, 0x80C8C8C8u, target.Bounds());
    EXPECT_EQ(target.Pixel(0, 0), 0xFF646464u);
}
