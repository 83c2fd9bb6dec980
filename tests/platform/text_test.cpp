/*
 * Checks that font lookup falls back to the sans-serif file and family name for an unknown family.
 * It also checks that an opened font draws both exact-colour and blended pixels only inside the
 * clip rectangle, and that a zero size or a negative DPI keeps the font from opening.
 */
#include "platform/gdi/draw.h"
#include "platform/gdi/text.h"

#include <gtest/gtest.h>

namespace gdi = platform::gdi;

TEST(Text, AnUnknownFamilyFallsBackToSansSerif) {
    std::string requested, fallback;
    // The second argument is an out-parameter that receives the family name actually chosen, so
    // for an unknown family it holds the fallback's name rather than the one asked for.
    std::string file = platform::text::FindFontFile(u"No Such Family 4711", requested);
    std::string sansFile = platform::text::FindFontFile(u"sans-serif", fallback);
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(file, sansFile);
    EXPECT_EQ(requested, fallback);
    EXPECT_NE(requested, "No Such Family 4711");
}

TEST(Text, DrawsAntiAliasedGlyphsInTheColourInsideTheClipOnly) {
    platform::text::CFont font;
    ASSERT_TRUE(font.Open(u"メイリオ", 18.0f, 96.0f));
    // 18 points at 96 DPI is a 24-pixel em; a line is a little taller.
    EXPECT_GE(font.LineHeight(), 24);
    EXPECT_LE(font.LineHeight(), 36);

    constexpr std::uint32_t BACKGROUND = 0xFF8C6E6Eu, TEXT = 0xFFBEA0A0u;
    gdi::CBitmap bitmap(300, 40);
    gdi::Clear(bitmap, BACKGROUND);
    // The rect is x, y, width, height, so drawing may only touch columns 10 to 129.
    gdi::CRect clip{10, 0, 120, 40};
    font.DrawText(bitmap, u"Quellaret ver1.03", 10.0f, 3.0f, clip, TEXT);
    int full = 0, partial = 0;
    for (int y = 0; y < bitmap.Height(); ++y) {
        for (int x = 0; x < bitmap.Width(); ++x) {
            std::uint32_t pixel = bitmap.Pixel(x, y);
            if (pixel == BACKGROUND) continue;
            ASSERT_TRUE(clip.Contains(x, y)) << x << "," << y;
            // Pixels exactly in the text colour count as full coverage; any other non-background
            // value counts as a blended edge.
            ++(pixel == TEXT ? full : partial);
        }
    }
    EXPECT_GT(full, 20);     // solid stems in exactly the text colour
    EXPECT_GT(partial, 20);  // and smoothed edges
}

TEST(Text, NothingOpensForNonsenseSizes) {
    platform::text::CFont font;
    EXPECT_FALSE(font.Open(u"sans-serif", 0.0f, 96.0f));
    EXPECT_FALSE(font.Open(u"sans-serif", 12.0f, -1.0f));
    gdi::CBitmap bitmap(10, 10);
    // Both Open calls failed, so drawing is expected to leave pixel (5,5) at 0.
    font.DrawText(bitmap, u"x", 0, 0, bitmap.Bounds(), 0xFFFFFFFFu);
    EXPECT_EQ(bitmap.Pixel(5, 5), 0u);
}
