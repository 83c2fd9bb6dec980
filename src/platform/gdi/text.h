// platform::text: anti-aliased text drawn into CPU bitmaps, with fonts found by
// family name through fontconfig and rendered by SDL2_ttf (FreeType).
//
// Usage: open a CFont once (family, size in points, DPI), then DrawText as often
// as needed. A family that fontconfig does not know (the title font, a
// Windows family, for one) falls back to the generic "sans-serif" family,
// so text always shows when any font is installed. Glyphs are rendered without
// hinting (anti-aliased, no grid fitting).
//
// Main thread only (SDL2_ttf and the fontconfig configuration are shared state).
#pragma once

#include "platform/gdi/bitmap.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace platform::text {

struct CFontData;

class CFont {
public:
    CFont();
    ~CFont();
    CFont(CFont&&) noexcept;
    CFont& operator=(CFont&&) noexcept;

    // Opens family at points (1/72 inch) for a device of dpi dots per inch; the
    // size is rounded to whole points. False when no font at all can be opened.
    bool Open(std::u16string_view family, float points, float dpi);
    bool IsOpen() const;
    // The family actually used: the requested one or the sans-serif fallback.
    const std::string& FamilyName() const;
    // Height of one line of text in pixels (0 when not open).
    std::int32_t LineHeight() const;

    // Draws one line of text (no wrapping) with the top of its line box at
    // (x, y), in color, whose alpha scales the glyphs' coverage. Nothing outside
    // clip changes.
    void DrawText(gdi::CBitmap& target, std::u16string_view text, float x, float y, const gdi::CRect& clip,
                  std::uint32_t color) const;

private:
    std::unique_ptr<CFontData> m_data;
    std::string m_familyName;
};

// The font file fontconfig picks for family, or for "sans-serif" when it has no
// font of that family; empty when there is none at all. familyUsed receives the
// family name of the chosen file.
std::string FindFontFile(std::u16string_view family, std::string& familyUsed);

}  // namespace platform::text
