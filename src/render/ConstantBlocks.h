// The per-draw constant blocks as the shaders read them (shaders/common.glsl):
// the material block (b1) and the head of the object block (b2), which
// MAX_GPU_PALETTE_BONES skinning matrices follow. Matrices are transposed.
#pragma once

#include "core/Matrix.h"

#include <cstddef>

// The object block carries this many skinning matrices; a larger palette is
// posed in full, but only its first MAX_GPU_PALETTE_BONES bones reach the GPU.
constexpr int MAX_GPU_PALETTE_BONES = 350;

struct CObjectBlockHead {
    float m_param[4];  // always zero but w, which carries the palette's size for the skinning rule
    CMatrix m_bindShape;
    CMatrix m_world;
    CMatrix m_rotation;
};
static_assert(sizeof(CObjectBlockHead) == 208);

struct CMaterialBlock {
    float m_diffuse[4];
    float m_ambient[4];
    float m_specular[4];
    float m_params[4];  // model factor, 0, 0, 0
};
static_assert(sizeof(CMaterialBlock) == 64);

constexpr std::size_t MATERIAL_BLOCK_BYTES = 256;
constexpr std::size_t OBJECT_BLOCK_BYTES = sizeof(CObjectBlockHead) + MAX_GPU_PALETTE_BONES * sizeof(CMatrix);
static_assert(OBJECT_BLOCK_BYTES == 22608);
