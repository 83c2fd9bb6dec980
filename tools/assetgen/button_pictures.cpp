/*
 * Draws the window-button pictures named by the content manifest, each in a normal and a pressed
 * state, and writes them as PNG files under the run directory. DrawButton paints three layers onto
 * a square raster, each given as a distance function: a rounded rim, an inset rounded face with a
 * vertical gradient, and the symbol shape from SymbolShape. The pressed state swaps the gradient's
 * ends, darkens everything by PRESSED_DARKENING and moves the symbol PRESSED_SHIFT pixels right
 * and down. The BUTTONS table ties each manifest entry to its symbol and style, and
 * WriteButtonPictures walks it.
 */
#include "button_pictures.h"

#include "png_file.h"

#include "game/GameContent.h"

#include <array>

namespace assetgen {

namespace {

enum class Symbol { Cross, Square, Bar };

struct CButtonStyle {
    CColor m_top, m_bottom, m_rim;  // background gradient and its edge
};

constexpr CButtonStyle PLAIN_STYLE{{0.33f, 0.33f, 0.37f, 1}, {0.20f, 0.20f, 0.24f, 1}, {0.47f, 0.47f, 0.52f, 1}};
constexpr CButtonStyle CLOSE_STYLE{{0.78f, 0.27f, 0.27f, 1}, {0.58f, 0.15f, 0.16f, 1}, {0.88f, 0.43f, 0.43f, 1}};
constexpr CColor SYMBOL_COLOR{0.93f, 0.93f, 0.95f, 1};
constexpr float PRESSED_DARKENING = 0.7f;
constexpr float PRESSED_SHIFT = 2.0f;

CColor Mix(CColor a, CColor b, float t) {
    return CColor{a.m_r + (b.m_r - a.m_r) * t, a.m_g + (b.m_g - a.m_g) * t, a.m_b + (b.m_b - a.m_b) * t,
                  a.m_a + (b.m_a - a.m_a) * t};
}

// Scales the colour channels only, so a darkened colour keeps its opacity.
CColor Darker(CColor color, float factor) { return CColor{color.m_r * factor, color.m_g * factor, color.m_b * factor, color.m_a}; }

// The shift moves the symbol's centre along both axes, so a pressed symbol sits lower and further
// right.
CShape SymbolShape(Symbol symbol, float shift) {
    const float s = BUTTON_PICTURE_SIZE;
    CVec2 centre{s / 2 + shift, s / 2 + shift};
    switch (symbol) {
    case Symbol::Cross:
        return [=](CVec2 p) {
            // Two capsules of radius 3.5 run corner to corner, 12 pixels either side of the
            // centre; the minimum of their distances draws both as one shape.
            float a = CapsuleDistance(p, {centre.m_x - 12, centre.m_y - 12}, {centre.m_x + 12, centre.m_y + 12}, 3.5f);
            float b = CapsuleDistance(p, {centre.m_x + 12, centre.m_y - 12}, {centre.m_x - 12, centre.m_y + 12}, 3.5f);
            return std::min(a, b);
        };
    case Symbol::Square: return [=](CVec2 p) { return BoxOutlineDistance(p, centre, 13.0f, 5.0f); };
    case Symbol::Bar:
        // A single horizontal stroke 11 pixels below the centre, reaching 13 pixels to each side.
        return [=](CVec2 p) { return CapsuleDistance(p, {centre.m_x - 13, centre.m_y + 11}, {centre.m_x + 13, centre.m_y + 11}, 3.5f); };
    }
    // Only reached with a value outside the enumeration; it returns the constant 1.0 for every
    // point.
    return [](CVec2) { return 1.0f; };
}

CRaster DrawButton(Symbol symbol, const CButtonStyle& style, bool pressed) {
    const float s = BUTTON_PICTURE_SIZE;
    float shade = pressed ? PRESSED_DARKENING : 1.0f;
    CRaster raster(BUTTON_PICTURE_SIZE, BUTTON_PICTURE_SIZE);
    CVec2 centre{s / 2, s / 2};
    // The rim is the whole picture inset by 1 pixel; the face painted next is inset by 3, leaving
    // a 2-pixel rim ring visible around it.
    raster.Paint([=](CVec2 p) { return RoundedBoxDistance(p, centre, {s / 2 - 1, s / 2 - 1}, 12.0f); },
                 Darker(style.m_rim, shade));
    // Pressed: the light falls the other way, as on a key pushed in.
    CColor top = Darker(pressed ? style.m_bottom : style.m_top, shade);
    CColor bottom = Darker(pressed ? style.m_top : style.m_bottom, shade);
    raster.Paint([=](CVec2 p) { return RoundedBoxDistance(p, centre, {s / 2 - 3, s / 2 - 3}, 10.0f); }, top,
                 [=](CVec2 p) { return Mix(top, bottom, p.m_y / s); });
    // Painted last so that the symbol lies over the face; when pressed it is darkened slightly, by
    // 0.9.
    raster.Paint(SymbolShape(symbol, pressed ? PRESSED_SHIFT : 0.0f), Darker(SYMBOL_COLOR, pressed ? 0.9f : 1.0f));
    return raster;
}

struct CButtonPicture {
    const content::CButtonPictures* m_files;
    Symbol m_symbol;
    const CButtonStyle* m_style;
};

constexpr std::array<CButtonPicture, 3> BUTTONS{{
    {&content::CLOSE_BUTTON, Symbol::Cross, &CLOSE_STYLE},
    {&content::MAXIMIZE_BUTTON, Symbol::Square, &PLAIN_STYLE},
    {&content::MINIMIZE_BUTTON, Symbol::Bar, &PLAIN_STYLE},
}};

}  // namespace

bool WriteButtonPictures(const std::filesystem::path& runDir) {
    bool written = true;
    // `&=` keeps writing the remaining pictures after a failed write; the result is false if any
    // write failed.
    for (const CButtonPicture& button : BUTTONS) {
        // The manifest's paths are relative to the start directory, which is the run directory.
        written &= WritePng(runDir / button.m_files->m_normal, DrawButton(button.m_symbol, *button.m_style, false));
        written &= WritePng(runDir / button.m_files->m_pressed, DrawButton(button.m_symbol, *button.m_style, true));
    }
    return written;
}

}  // namespace assetgen
