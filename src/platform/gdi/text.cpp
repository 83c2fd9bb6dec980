/*
 * Finds font files through fontconfig and renders text with SDL2_ttf into CBitmaps. Open resolves
 * a family through FindFontFile, which tries the exact family and then generic sans-serif, and
 * keeps the opened TTF_Font in a CFontData held by unique_ptr. DrawText renders a line as a white
 * surface, turns its alpha into a byte coverage mask and hands that mask, with the caller's colour
 * and clip, to gdi::BlendMask. SDL2_ttf is started by the first Open.
 */
#include "platform/gdi/text.h"

#include "platform/gdi/draw.h"
#include "platform/base/encoding.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace platform::text {

namespace {

// SDL2_ttf is started once, on first use, and stopped when the process ends.
class CTtfLibrary {
public:
    CTtfLibrary() : m_ready(TTF_Init() == 0) {}
    ~CTtfLibrary() {
        if (m_ready) TTF_Quit();
    }
    bool IsReady() const { return m_ready; }

private:
    bool m_ready;
};

bool StartTtf() {
    // The function-local static is built once, so a failed TTF_Init is remembered and not retried,
    // and TTF_Quit runs at exit only after a successful start.
    static CTtfLibrary library;
    return library.IsReady();
}

struct CPatternDestroy {
    void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
using CPattern = std::unique_ptr<FcPattern, CPatternDestroy>;

struct CSurfaceFree {
    void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};

// Whether any of the families of a matched font is the one asked for.
bool HasFamily(FcPattern* font, const std::string& family, std::string& firstFamily) {
    FcChar8* name = nullptr;
    bool found = false;
    for (int i = 0; FcPatternGetString(font, FC_FAMILY, i, &name) == FcResultMatch; ++i) {
        // The first family is recorded even when none matches, so a fallback reports the family
        // fontconfig actually chose.
        if (i == 0) firstFamily = reinterpret_cast<const char*>(name);
        if (FcStrCmpIgnoreCase(name, reinterpret_cast<const FcChar8*>(family.c_str())) == 0) found = true;
    }
    return found;
}

// fontconfig always answers with some font; the family check tells whether it
// is really the one asked for.
std::string MatchFamily(const std::string& family, bool mustHaveFamily, std::string& familyUsed) {
    CPattern pattern(FcPatternCreate());
    if (!pattern) return std::string();
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    // The substitution steps fill in the defaults a pattern needs before FcFontMatch can rank
    // fonts against it.
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    CPattern font(FcFontMatch(nullptr, pattern.get(), &result));
    FcChar8* file = nullptr;
    if (!font || FcPatternGetString(font.get(), FC_FILE, 0, &file) != FcResultMatch) return std::string();
    std::string firstFamily;
    // For the fallback call (mustHaveFamily false) any match is accepted; familyUsed is written
    // only when a file is returned.
    if (!HasFamily(font.get(), family, firstFamily) && mustHaveFamily) return std::string();
    familyUsed = firstFamily;
    return reinterpret_cast<const char*>(file);
}

}  // namespace

struct CFontData {
    struct CClose {
        void operator()(TTF_Font* font) const { TTF_CloseFont(font); }
    };
    std::unique_ptr<TTF_Font, CClose> m_font;
};

std::string FindFontFile(std::u16string_view family, std::string& familyUsed) {
    std::string file = MatchFamily(encoding::Utf16ToUtf8(family), true, familyUsed);
    return file.empty() ? MatchFamily("sans-serif", false, familyUsed) : file;
}

CFont::CFont() = default;
CFont::~CFont() = default;
CFont::CFont(CFont&&) noexcept = default;
CFont& CFont::operator=(CFont&&) noexcept = default;

bool CFont::Open(std::u16string_view family, float points, float dpi) {
    m_data.reset();
    m_familyName.clear();
    // The old font is dropped before any check, so a failed Open leaves the object closed; the
    // negated comparisons also reject NaN sizes.
    if (!StartTtf() || !(points > 0.0f) || !(dpi > 0.0f)) return false;
    std::string familyUsed;
    std::string file = FindFontFile(family, familyUsed);
    if (file.empty()) return false;
    auto dots = static_cast<unsigned>(std::lround(dpi));
    auto data = std::make_unique<CFontData>();
    // Points round to whole numbers with a floor of 1, so 0.4 opens at 1 point, and a DPI of 95.6
    // becomes 96.
    data->m_font.reset(TTF_OpenFontDPI(file.c_str(), std::max(1, static_cast<int>(std::lround(points))), dots, dots));
    if (!data->m_font) return false;
    TTF_SetFontHinting(data->m_font.get(), TTF_HINTING_NONE);
    // m_data is set only once the font opened, so IsOpen and LineHeight reflect a successful Open.
    m_data = std::move(data);
    m_familyName = familyUsed;
    return true;
}

bool CFont::IsOpen() const { return m_data != nullptr; }
const std::string& CFont::FamilyName() const { return m_familyName; }
std::int32_t CFont::LineHeight() const { return m_data ? TTF_FontHeight(m_data->m_font.get()) : 0; }

void CFont::DrawText(gdi::CBitmap& target, std::u16string_view text, float x, float y, const gdi::CRect& clip,
                     std::uint32_t color) const {
    if (!m_data || text.empty()) return;
    std::string utf8 = encoding::Utf16ToUtf8(text);
    // Rendered white: the surface's alpha is the glyph coverage.
    std::unique_ptr<SDL_Surface, CSurfaceFree> surface(
        TTF_RenderUTF8_Blended(m_data->m_font.get(), utf8.c_str(), SDL_Color{255, 255, 255, 255}));
    // Pixels may only be read while the surface is locked; it is unlocked before blending.
    if (!surface || SDL_LockSurface(surface.get()) != 0) return;
    std::vector<std::uint8_t> coverage(static_cast<std::size_t>(surface->w) * static_cast<std::size_t>(surface->h));
    for (int row = 0; row < surface->h; ++row) {
        // Rows are addressed through pitch, which may exceed w * 4, and SDL_GetRGBA reads each
        // pixel by the surface's format rather than a fixed byte order.
        const auto* pixels = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(surface->pixels) +
                                                                    static_cast<std::size_t>(row) * surface->pitch);
        for (int column = 0; column < surface->w; ++column) {
            std::uint8_t r, g, b, a;
            SDL_GetRGBA(pixels[column], surface->format, &r, &g, &b, &a);
            coverage[static_cast<std::size_t>(row) * surface->w + column] = a;
        }
    }
    SDL_UnlockSurface(surface.get());
    // The position rounds to the nearest pixel; BlendMask applies the clip and scales the coverage
    // by the colour's alpha.
    gdi::BlendMask(target, static_cast<std::int32_t>(std::lround(x)), static_cast<std::int32_t>(std::lround(y)),
                   coverage.data(), surface->w, surface->h, color, clip);
}

}  // namespace platform::text
