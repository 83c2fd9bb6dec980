// The textures of the game's models, painted in code and written as PNG files
// next to the models (<run>/model/). Every picture is a power of two on each
// side and opaque.
//
// Orientation: the engine puts a picture's bottom row at texture row 0, so a
// texture coordinate v = 0 samples the bottom of the picture. The painters
// here work in (u, v) with v upwards and convert to picture rows themselves.
//
// Atlases: the characters' pictures carry their face on a spherical map (u =
// 0.5 faces the front, v runs from the bottom pole to the top) and a strip of
// plain colour swatches along the bottom edge, where the hidden bottom pole of
// the head lies; small parts (hands, horns, boots) take their colour from a
// swatch. The swatch coordinates are the constants below.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace assetgen {

// Swatch centres (u, v) in the character atlases.
struct CSwatch {
    float m_u, m_v;
};

constexpr float SWATCH_V = 0.03f;
constexpr CSwatch MABU_SKIN_SWATCH{0.1f, SWATCH_V};
constexpr CSwatch MABU_CLOTH_SWATCH{0.3f, SWATCH_V};
constexpr CSwatch MABU_SCARF_SWATCH{0.5f, SWATCH_V};
constexpr CSwatch MABU_BOOT_SWATCH{0.7f, SWATCH_V};
constexpr CSwatch MABU_LEAF_SWATCH{0.9f, SWATCH_V};
constexpr CSwatch DEZUV_HORN_SWATCH{0.125f, SWATCH_V};
constexpr CSwatch DEZUV_FOOT_SWATCH{0.375f, SWATCH_V};
constexpr CSwatch DEZUV_STAR_SWATCH{0.625f, SWATCH_V};
constexpr CSwatch DEZUV_SKIN_SWATCH{0.875f, SWATCH_V};

// Writes every texture into `modelDir`. False when a file cannot be written.
bool WriteModelTextures(const std::filesystem::path& modelDir);
// The file names WriteModelTextures writes.
std::vector<std::string> ModelTextureFiles();

}  // namespace assetgen
