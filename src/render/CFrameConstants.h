// The frame constant block (register b0) as the shaders read it: 864 bytes.
// The camera fills one per pass; the renderer copies it into the pass's part
// of the frame constant buffer. Matrices are stored transposed (see CCamera).
#pragma once

#include "core/Matrix.h"

struct CFrameConstants {
    CMatrix m_world;
    CMatrix m_view;
    CMatrix m_proj;
    CMatrix m_lightView;
    CMatrix m_lightProj;
    float m_params[16][4];   // [0] = (1, 1, 1, 0.5)
    float m_lights[16][4];   // [0] = light position, 0
    float m_reserved[4];
    float m_screen[4];       // width, height, outline weight (main pass; 0 reads as 1), 0
};
static_assert(sizeof(CFrameConstants) == 864, "the frame block is 864 bytes");
