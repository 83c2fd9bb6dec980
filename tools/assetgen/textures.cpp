/*
 * Paints every model texture in code and lists the files they are written to. Tileable value noise
 * and two colour helpers feed per-pixel colour functions. CPicture wraps a CRaster so that the
 * painters can work in (u, v) with v pointing up; it converts to raster rows as 1 - v. Each
 * painter fills a fresh picture and then paints ellipses, strokes and swatches over the fill.
 * TEXTURE_FILES pairs each file name with its painter. WriteModelTextures and ModelTextureFiles
 * both walk that one table, so the names they report always match the files written.
 */
#include "textures.h"

#include "png_file.h"
#include "raster.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>

namespace assetgen {

namespace {

constexpr float PI = 3.14159265358979f;

// Integer hash to [0, 1): the same on every build and platform.
float Hash(int x, int y, int seed) {
    // Casting to uint32_t and multiplying wraps modulo 2^32. The result is therefore defined for
    // negative coordinates and seeds, and it does not depend on the platform's int overflow
    // behaviour.
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
                 static_cast<uint32_t>(seed) * 2246822519u;
    // The xor-shifts and the multiply spread the high bits of the sum into the low bits, which the
    // next line keeps.
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    // Keeps 24 bits, which a float holds exactly, and divides by 2^24. The largest value,
    // 0xffffff, gives 16777215/16777216, so the result stays below 1.
    return static_cast<float>(h & 0xffffffu) / 16777216.0f;
}

// Value noise on a lattice of `period` cells across the unit square, so that
// it tiles seamlessly.
float ValueNoise(float u, float v, int period, int seed) {
    // Scales to lattice units: for u = 0.3 and period 4, x = 1.2, x0 = 1 and fx = 0.2.
    float x = u * static_cast<float>(period), y = v * static_cast<float>(period);
    int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    float fx = x - static_cast<float>(x0), fy = y - static_cast<float>(y0);
    auto at = [&](int ix, int iy) {
        // The double modulo also wraps negative indices (-1 % 4 is -1, then 3). Index `period`
        // maps back to 0, so the right and top edges read the same corners as the left and bottom,
        // and the noise tiles. `period` must be positive.
        int wx = ((ix % period) + period) % period, wy = ((iy % period) + period) % period;
        return Hash(wx, wy, seed);
    };
    // Smoothstep 3t² - 2t³ has zero slope at the cell edges, which hides the lattice; fx = 0.2
    // gives 0.104.
    float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    float top = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * sx;
    float bottom = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * sx;
    return top + (bottom - top) * sy;
}

// Each octave doubles the lattice (`period << octave`), so every octave still tiles, and it halves
// the weight. With 3 octaves the weights are 0.5, 0.25 and 0.125, and dividing by their total of
// 0.875 keeps the result in 0..1. `octaves` must be at least 1. Offsetting the seed by 17 per
// octave gives each octave its own values.
float Fractal(float u, float v, int period, int octaves, int seed) {
    float sum = 0, amplitude = 0.5f, total = 0;
    for (int octave = 0; octave < octaves; ++octave) {
        sum += ValueNoise(u, v, period << octave, seed + octave * 17) * amplitude;
        total += amplitude;
        amplitude *= 0.5f;
    }
    return sum / total;
}

CColor Mix(CColor a, CColor b, float t) {
    // Alpha is forced to 1 because the pictures are opaque. A t outside 0..1 extrapolates rather
    // than clamps, which is why the callers clamp t.
    return CColor{a.m_r + (b.m_r - a.m_r) * t, a.m_g + (b.m_g - a.m_g) * t, a.m_b + (b.m_b - a.m_b) * t, 1.0f};
}

CColor Scale(CColor c, float s) { return CColor{c.m_r * s, c.m_g * s, c.m_b * s, 1.0f}; }

// A picture painted in texture coordinates (v up).
class CPicture {
public:
    CPicture(int width, int height) : m_raster(width, height) {}

    float Width() const { return static_cast<float>(m_raster.Width()); }
    float Height() const { return static_cast<float>(m_raster.Height()); }

    // Every pixel from a colour function of (u, v).
    void Fill(const std::function<CColor(float u, float v)>& color) {
        // The distance function returns -1000 everywhere, so every pixel counts as inside. Each
        // pixel is then coloured from (u, v): with raster y growing downward, the top row is v =
        // 1.
        float w = Width(), h = Height();
        m_raster.Paint([](CVec2) { return -1000.0f; }, CColor{0, 0, 0, 1},
                       [&](CVec2 p) { return color(p.m_x / w, 1.0f - p.m_y / h); });
    }
    // An ellipse centred at (u, v) with radii in texture units.
    void Ellipse(float u, float v, float ru, float rv, CColor color) {
        // Converts the centre and radii to pixels. The v axis is flipped the same way as in Fill.
        float cx = u * Width(), cy = (1.0f - v) * Height(), rx = ru * Width(), ry = rv * Height();
        m_raster.Paint(
            [=](CVec2 p) {
                float dx = (p.m_x - cx) / rx, dy = (p.m_y - cy) / ry;
                // Approximates a signed distance in pixels: negative inside, zero on the outline.
                // For a circle of radius 10 px, a point 15 px from the centre gives (1.5 - 1) × 10
                // = 5.
                return (std::sqrt(dx * dx + dy * dy) - 1.0f) * std::min(rx, ry);
            },
            color);
    }
    // A stroke along a polyline of (u, v) points, width in pixels.
    void Stroke(const std::vector<CVec2>& points, float widthPixels, CColor color) {
        // Each neighbouring pair of points becomes one capsule of radius widthPixels / 2. The
        // round ends overlap at the joints, so bends show no gaps. A list with fewer than two
        // points draws nothing.
        for (size_t i = 0; i + 1 < points.size(); ++i) {
            CVec2 a{points[i].m_x * Width(), (1.0f - points[i].m_y) * Height()};
            CVec2 b{points[i + 1].m_x * Width(), (1.0f - points[i + 1].m_y) * Height()};
            m_raster.Paint([=](CVec2 p) { return CapsuleDistance(p, a, b, widthPixels / 2); }, color);
        }
    }
    void Swatch(CSwatch swatch, float halfWidth, CColor color) {
        // Only m_u of the swatch is used. The band's height comes from SWATCH_V, not from m_v.
        float x0 = (swatch.m_u - halfWidth) * Width(), x1 = (swatch.m_u + halfWidth) * Width();
        float h = Height();
        m_raster.Paint(
            [=](CVec2 p) { return std::max(std::max(x0 - p.m_x, p.m_x - x1), (1.0f - 2.0f * SWATCH_V) * h - p.m_y); },
            color);
    }
    const CRaster& Raster() const { return m_raster; }

private:
    CRaster m_raster;
};

CColor Rgb(float r, float g, float b) { return CColor{r, g, b, 1.0f}; }

CPicture Grass() {
    CPicture picture(256, 256);
    const CColor dark = Rgb(0.30f, 0.52f, 0.22f), light = Rgb(0.52f, 0.74f, 0.32f), dry = Rgb(0.66f, 0.72f, 0.36f);
    picture.Fill([&](float u, float v) {
        float patches = Fractal(u, v, 4, 3, 11);
        // Scaling v by 0.25 makes the lattice four times coarser along v than along u, so the
        // variation forms streaks running along v.
        float blades = ValueNoise(u, v * 0.25f, 128, 12);
        float tufts = Fractal(u, v, 16, 2, 13);
        // The coarse patches pick between dark and light with extra contrast: patches = 0.5 maps
        // to t = 0.5, and values above about 0.86 clamp to light.
        CColor base = Mix(dark, light, std::clamp(patches * 1.4f - 0.2f, 0.0f, 1.0f));
        // Dry grass appears only where the tufts noise exceeds 0.62, and the blend is capped at
        // half. For example, tufts = 0.72 gives a blend of 0.3.
        base = Mix(base, dry, std::clamp((tufts - 0.62f) * 3.0f, 0.0f, 0.5f));
        return Scale(base, 0.86f + blades * 0.24f);
    });
    return picture;
}

CPicture Earth() {
    CPicture picture(128, 128);
    const CColor soil = Rgb(0.50f, 0.40f, 0.30f), stone = Rgb(0.62f, 0.60f, 0.56f), moss = Rgb(0.40f, 0.52f, 0.28f);
    picture.Fill([&](float u, float v) {
        float cells = ValueNoise(u, v, 8, 21);
        float grain = Fractal(u, v, 16, 3, 22);
        // The slope of 3 turns the cells noise into fairly sharp stone patches: cells = 0.6 gives
        // 0.45. The moss blend is capped at 0.6.
        CColor base = Mix(soil, stone, std::clamp((cells - 0.45f) * 3.0f, 0.0f, 1.0f));
        base = Mix(base, moss, std::clamp((Fractal(u, v, 4, 2, 23) - 0.6f) * 3.0f, 0.0f, 0.6f));
        return Scale(base, 0.8f + grain * 0.35f);
    });
    return picture;
}

// Planks running along u, four to the picture.
CPicture Wood() {
    CPicture picture(128, 128);
    const CColor early = Rgb(0.66f, 0.47f, 0.29f), late = Rgb(0.50f, 0.33f, 0.19f);
    picture.Fill([&](float u, float v) {
        // `plank` is the index (0..3) of the plank containing v, and `within` is the position
        // across that plank in 0..1.
        float plank = std::floor(v * 4.0f);
        float within = v * 4.0f - plank;
        // The seed includes the plank index, so neighbouring planks get different grain.
        float warp = Fractal(u, v, 4, 2, 31 + static_cast<int>(plank)) * 3.0f;
        // Six ring cycles across each plank, shifted by the warp so that the rings bend.
        float rings = 0.5f + 0.5f * std::sin((within * 6.0f + warp) * 2.0f * PI);
        CColor base = Mix(early, late, rings * 0.7f);
        // Hashing the plank index gives each plank a fixed brightness between 0.9 and 1.1.
        base = Scale(base, 0.9f + 0.2f * Hash(static_cast<int>(plank), 0, 32));
        float seam = std::min(within, 1.0f - within);
        // Darkens a seam within 0.04 of a plank edge. The factor is 0.6 at the edge and rises to
        // 0.92 at the limit.
        if (seam < 0.04f) base = Scale(base, 0.6f + seam * 8.0f);
        return base;
    });
    return picture;
}

// Rows of rounded clay tiles, offset every other row.
CPicture Roof() {
    CPicture picture(128, 128);
    const CColor clay = Rgb(0.78f, 0.33f, 0.22f), shade = Rgb(0.50f, 0.18f, 0.14f);
    picture.Fill([&](float u, float v) {
        float row = std::floor(v * 8.0f);
        float y = v * 8.0f - row;
        // Odd rows are shifted by half a tile, so the tiles stagger like brickwork.
        float x = u * 8.0f + (static_cast<int>(row) % 2) * 0.5f;
        float within = x - std::floor(x);
        // A half-circle profile across each tile: 1 at the tile's centre (within = 0.5) and 0 at
        // its sides.
        float edge = std::sqrt(std::max(0.0f, 1.0f - (2 * within - 1) * (2 * within - 1)));
        // With v up, y = 0 is the bottom of the row. The part under the arch, up to 0.35 high at
        // the tile's centre, is shaded as the lower edge of the tile.
        float lower = y < 0.35f * edge ? 1.0f : 0.0f;
        // The last term shades each row from its bottom (0.25) to its top (0), on top of the
        // under-arch shading.
        CColor base = Mix(clay, shade, lower * 0.5f + (1.0f - y) * 0.25f);
        return Scale(base, 0.88f + 0.22f * Fractal(u, v, 8, 2, 41));
    });
    return picture;
}

// Plaster with a timber frame along the bottom and top edges of every tile.
CPicture Wall() {
    CPicture picture(128, 128);
    const CColor plaster = Rgb(0.93f, 0.87f, 0.74f), stain = Rgb(0.80f, 0.72f, 0.58f);
    picture.Fill([&](float u, float v) {
        // The stain blend is stretched and shifted, so roughly a third of the noise range stays
        // clean plaster.
        CColor base = Mix(plaster, stain, std::clamp(Fractal(u, v, 4, 3, 51) * 1.5f - 0.4f, 0.0f, 1.0f));
        return Scale(base, 0.94f + 0.1f * ValueNoise(u, v, 64, 52));
    });
    return picture;
}

void MabuSwatches(CPicture& picture) {
    // The five swatches sit at u = 0.1 to 0.9 and are 0.18 wide, leaving gaps of 0.02 that keep
    // the fill colour. The skin swatch repeats the skin tone of MabuFace.
    picture.Swatch(MABU_SKIN_SWATCH, 0.09f, Rgb(0.99f, 0.80f, 0.64f));
    picture.Swatch(MABU_CLOTH_SWATCH, 0.09f, Rgb(0.30f, 0.52f, 0.88f));
    picture.Swatch(MABU_SCARF_SWATCH, 0.09f, Rgb(0.90f, 0.22f, 0.20f));
    picture.Swatch(MABU_BOOT_SWATCH, 0.09f, Rgb(0.52f, 0.33f, 0.20f));
    picture.Swatch(MABU_LEAF_SWATCH, 0.09f, Rgb(0.38f, 0.78f, 0.30f));
}

// Mabu's head: warm skin, a face at u = 0.5 (front), hair on the crown.
CPicture MabuFace() {
    CPicture picture(256, 256);
    const CColor skin = Rgb(0.99f, 0.80f, 0.64f), hair = Rgb(0.45f, 0.26f, 0.14f);
    picture.Fill([&](float u, float v) {
        // Hair covers the crown and the back of the head, with a fringe above the face.
        float towardsFront = std::cos((u - 0.5f) * 2.0f * PI);  // 1 at the face, -1 behind
        // `towardsFront` is the cosine around the head. The fringe waves 14 times around u, by
        // ±0.04 about v = 0.72.
        float fringe = 0.72f + 0.04f * std::sin(u * 2.0f * PI * 14.0f);
        // On the front the hairline is the wavy fringe. Elsewhere it drops from 0.62 behind the
        // head (towardsFront = -1) towards 0.46 near the sides. Since v is up, hair is drawn above
        // the hairline.
        float hairline = towardsFront > 0.3f ? fringe : 0.5f - 0.12f * towardsFront;
        CColor base = v > hairline ? hair : skin;
        return Scale(base, 0.96f + 0.08f * ValueNoise(u, v, 32, 61));
    });
    // Eyes: tall ovals (the map halves the height of a shape on the sphere).
    const CColor ink = Rgb(0.12f, 0.08f, 0.10f), white = Rgb(0.98f, 0.98f, 1.0f), blush = Rgb(0.98f, 0.55f, 0.55f);
    // For each eye: a dark oval, then a small white highlight up and to the left of its centre.
    // Each side also gets a round blush further out and lower down.
    for (float side : {-1.0f, 1.0f}) {
        float u = 0.5f + side * 0.052f;
        picture.Ellipse(u, 0.57f, 0.020f, 0.052f, ink);
        picture.Ellipse(u - 0.006f, 0.60f, 0.008f, 0.016f, white);
        picture.Ellipse(0.5f + side * 0.10f, 0.47f, 0.026f, 0.026f, Mix(skin, blush, 0.7f));
    }
    // A small smile.
    std::vector<CVec2> smile;
    // Nine points with t from -1 to 1 trace a parabola. It is lowest at the centre (v = 0.435) and
    // rises to 0.455 at the ends, so with v up it curves as a smile.
    for (int i = 0; i <= 8; ++i) {
        float t = static_cast<float>(i) / 8.0f * 2.0f - 1.0f;
        smile.push_back(CVec2{0.5f + t * 0.035f, 0.455f - 0.02f * (1.0f - t * t)});
    }
    picture.Stroke(smile, 3.0f, Rgb(0.55f, 0.20f, 0.18f));
    // The swatches are painted last, over the bottom band of the face fill, where the spherical
    // map's hidden pole lies.
    MabuSwatches(picture);
    return picture;
}

// Dezuv's hide: purple with darker spots, a pale belly at the front and one
// big eye above a wide mouth; `dizzy` gives the knocked-out face.
CPicture DezuvHide(bool dizzy) {
    CPicture picture(256, 256);
    const CColor hide = Rgb(0.55f, 0.30f, 0.66f), spot = Rgb(0.38f, 0.18f, 0.50f), belly = Rgb(0.86f, 0.72f, 0.86f);
    picture.Fill([&](float u, float v) {
        // Spots appear only where the noise exceeds 0.7.
        float spots = ValueNoise(u, v, 12, 71);
        CColor base = spots > 0.7f ? spot : hide;
        // The belly: an oval patch at the front, low on the body.
        float du = (u - 0.5f) / 0.13f, dv = (v - 0.30f) / 0.2f;
        // The belly is an ellipse with radii 0.13 in u and 0.2 in v, centred at (0.5, 0.30).
        if (du * du + dv * dv < 1.0f) base = belly;
        return Scale(base, 0.92f + 0.12f * Fractal(u, v, 16, 2, 72));
    });
    const CColor ink = Rgb(0.10f, 0.05f, 0.10f), white = Rgb(0.98f, 0.97f, 0.90f), iris = Rgb(0.85f, 0.80f, 0.15f);
    const float eyeV = 0.64f;
    // The dark ellipse is slightly larger than the white one drawn over it, which leaves an
    // outline about 0.007 wide in u and 0.015 in v.
    picture.Ellipse(0.5f, eyeV, 0.062f, 0.13f, ink);
    picture.Ellipse(0.5f, eyeV, 0.055f, 0.115f, white);
    if (dizzy) {
        // A spiral in place of the pupil.
        std::vector<CVec2> spiral;
        // 61 points make three turns. The radius grows linearly from 0 at the centre to 0.045 in u
        // and 0.095 in v.
        for (int i = 0; i <= 60; ++i) {
            float t = static_cast<float>(i) / 60.0f;
            float angle = t * 3.0f * 2.0f * PI;
            spiral.push_back(CVec2{0.5f + std::cos(angle) * 0.045f * t, eyeV + std::sin(angle) * 0.095f * t});
        }
        picture.Stroke(spiral, 3.5f, ink);
        // A wobbly open mouth.
        std::vector<CVec2> mouth;
        for (int i = 0; i <= 16; ++i) {
            float t = static_cast<float>(i) / 16.0f * 2.0f - 1.0f;
            // The sine over t in -1..1 gives the mouth a wobble of one and a half cycles.
            mouth.push_back(CVec2{0.5f + t * 0.07f, 0.45f + 0.012f * std::sin(t * 3.0f * PI)});
        }
        picture.Stroke(mouth, 5.0f, ink);
    } else {
        // Iris, then pupil, then a highlight up and to the left. They are drawn in that order,
        // each smaller than the one before.
        picture.Ellipse(0.5f, eyeV - 0.01f, 0.032f, 0.07f, iris);
        picture.Ellipse(0.5f, eyeV - 0.01f, 0.010f, 0.055f, ink);
        picture.Ellipse(0.487f, eyeV + 0.03f, 0.008f, 0.016f, white);
        // A cross brow over the eye.
        picture.Stroke({CVec2{0.43f, eyeV + 0.16f}, CVec2{0.5f, eyeV + 0.12f}, CVec2{0.57f, eyeV + 0.16f}}, 6.0f, ink);
        // A wide grin with two teeth.
        std::vector<CVec2> mouth;
        for (int i = 0; i <= 16; ++i) {
            float t = static_cast<float>(i) / 16.0f * 2.0f - 1.0f;
            mouth.push_back(CVec2{0.5f + t * 0.08f, 0.45f - 0.03f * (1.0f - t * t)});
        }
        picture.Stroke(mouth, 5.0f, ink);
        for (float side : {-1.0f, 1.0f}) {
            float u = 0.5f + side * 0.03f;
            // The teeth are white vertical strokes from v = 0.435 down to 0.405, drawn after the
            // grin so that they cross its line.
            picture.Stroke({CVec2{u, 0.435f}, CVec2{u, 0.405f}}, 5.0f, white);
        }
    }
    // Four swatches at the quarter centres, each 0.24 wide. The skin swatch reuses the hide colour
    // of the fill.
    picture.Swatch(DEZUV_HORN_SWATCH, 0.12f, Rgb(0.96f, 0.90f, 0.74f));
    picture.Swatch(DEZUV_FOOT_SWATCH, 0.12f, Rgb(0.36f, 0.18f, 0.42f));
    picture.Swatch(DEZUV_STAR_SWATCH, 0.12f, Rgb(1.0f, 0.88f, 0.25f));
    picture.Swatch(DEZUV_SKIN_SWATCH, 0.12f, hide);
    return picture;
}

}  // namespace

namespace {

// A capture-less lambda converts to this function pointer, which is how the two DezuvHide variants
// fit in the table.
struct CTextureFile {
    const char* m_name;
    CPicture (*m_paint)();
};

const CTextureFile TEXTURE_FILES[] = {
    {"grass.png", Grass},
    {"earth.png", Earth},
    {"wood.png", Wood},
    {"roof.png", Roof},
    {"wall.png", Wall},
    {"mabu.png", MabuFace},
    {"dezuv.png", [] { return DezuvHide(false); }},
    {"dezuv_dizzy.png", [] { return DezuvHide(true); }},
};

}  // namespace

bool WriteModelTextures(const std::filesystem::path& modelDir) {
    bool written = true;
    // `&=` keeps the loop going after a failure, so every file is still attempted. Each call
    // paints its picture anew.
    for (const CTextureFile& file : TEXTURE_FILES) written &= WritePng(modelDir / file.m_name, file.m_paint().Raster());
    return written;
}

std::vector<std::string> ModelTextureFiles() {
    std::vector<std::string> names;
    // The names come out in table order.
    for (const CTextureFile& file : TEXTURE_FILES) names.push_back(file.m_name);
    return names;
}

}  // namespace assetgen
