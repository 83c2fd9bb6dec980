// CCamera: the view's camera record and the matrices of the two passes.
//
// GameView makes the game view's camera: the render size, the field of view
// (45 degrees), the target lift (0.2) and the light position (-15, 15, 15);
// the player moves m_eye and m_target every tick. LightPassConstants gives
// the frame block for the shadow pass (the light looking from m_lightPos at
// the origin), ScenePassConstants the one for the main pass and the composite
// (the camera, with the light's matrices in the light slots); each also keeps
// the matrices it used. The renderer asks for both in that order every frame,
// so after a frame the three matrices hold the main camera's.
//
// The shadow window: the shadow pass spends its target on the part of the
// light's view that the camera can see within SHADOW_DISTANCE (beyond it the
// haze hides the ground's detail), not on the whole of it. The window is a
// rectangle of the light's clip space (x and y only, so every caster between
// the light and what is seen still lands in it), kept as (scale - 1, offset)
// for the renderer to bind for both passes; zeros mean the whole light's view.
//
// Matrices are row-vector ones (core/Matrix.h); the frame block receives them
// transposed, which a shader reading column by column sees as the same
// row-vector matrices.
//
// Threads: the frame tick, under the scene lock.
#pragma once

#include "core/Matrix.h"

#include <cstdint>

#include "render/CFrameConstants.h"

class CCamera {
public:
    std::int32_t m_width = 0, m_height = 0;  // the render size
    float m_aspect = 0;
    float m_fovDegrees = 0;    // vertical field of view
    float m_targetLift = 0;    // added to m_target's height when the view is built
    float m_lightPos[3] = {0, 0, 0};
    float m_target[3] = {0, 0, 0};
    float m_eye[3] = {0, 0, 0};
    CMatrix m_worldMatrix = matrix::Identity();
    CMatrix m_viewMatrix = matrix::Identity();
    CMatrix m_projMatrix = matrix::Identity();
    float m_shadowWindow[4] = {0, 0, 0, 0};  // (scale - 1, offset) of this frame's shadow window

    static constexpr float SHADOW_DISTANCE = 24.0f;

    // The game view's camera for a render size of width x height (the aspect
    // follows it); eye and target at the origin until the player moves them.
    static CCamera GameView(std::int32_t width, std::int32_t height);

    // The light's matrices into the camera, this frame's shadow window, and
    // the shadow pass's frame block.
    CFrameConstants LightPassConstants();
    // The camera's matrices into the camera, and the main pass's frame block.
    CFrameConstants ScenePassConstants();

private:
    CFrameConstants FrameBlock(const CMatrix& lightView, const CMatrix& lightProj) const;
};

namespace camera {

// Left-handed look-to view: rows (x.x, y.x, z.x, 0), (x.y, y.y, z.y, 0),
// (x.z, y.z, z.z, 0), (-x.e, -y.e, -z.e, 1) with z = d normalised,
// x = (u cross z) normalised, y = z cross x; a zero vector stays unnormalised.
CMatrix LookTo(const float eye[3], const float direction[3], const float up[3]);
// diag(-1, 1, 1, 1): negates view-space x.
CMatrix Mirror();
// Left-handed perspective with near plane 1 and far plane 50: the fov is
// vertical, in degrees (converted with the engine's pi).
CMatrix Projection(float fovDegrees, float aspect);
// The shadow window (scale - 1, offset in x and y) that holds, in the clip
// space of lightViewProj, every point of the camera's view from the near
// plane out to `distance` along its direction: the camera at eye looking along
// direction (any length) with this vertical fov (degrees) and aspect. Zeros
// (the whole light's view) where part of that lies behind the light.
void FitShadowWindow(const float eye[3], const float direction[3], float fovDegrees, float aspect, float distance,
                     const CMatrix& lightViewProj, float window[4]);

}  // namespace camera
