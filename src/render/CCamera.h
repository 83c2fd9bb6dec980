// CCamera: the view's camera record, and the frame view made from it.
//
// GameView makes the game view's camera: the aspect of the view, the field
// of view (45 degrees), the target lift (0.2) and the light position
// (-15, 15, 15); the game side moves m_eye and m_target once a tick.
// FrameView turns the camera into what one frame needs: the frame block of
// the shadow pass (the light looking from m_lightPos at the origin), the one
// of the main pass and the composite (the camera, with the light's matrices
// in the light slots), and the shadow window. It only reads the camera; the
// renderer adds what belongs to its targets (their size).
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
// Threads: written by the frame tick under the scene lock; the frame view is
// a value that the renderer may read after the lock is gone.
#pragma once

#include "core/Matrix.h"

#include <cstdint>

#include "render/CFrameConstants.h"

// One frame's view of the scene, as the renderer reads it.
struct CFrameView {
    CFrameConstants m_lightPass;  // the shadow pass's frame block
    CFrameConstants m_scenePass;  // the main pass's and the composite's
    float m_shadowWindow[4];      // (scale - 1, offset) of the frame's shadow window
};

class CCamera {
public:
    float m_aspect = 0;
    float m_fovDegrees = 0;    // vertical field of view
    float m_targetLift = 0;    // added to m_target's height when the view is built
    float m_lightPos[3] = {0, 0, 0};
    float m_target[3] = {0, 0, 0};
    float m_eye[3] = {0, 0, 0};

    static constexpr float SHADOW_DISTANCE = 24.0f;

    // The game view's camera for a view of width x height (the aspect
    // follows it); eye and target at the origin until the player moves them.
    static CCamera GameView(std::int32_t width, std::int32_t height);

    // Both passes' frame blocks (their m_screen left zero) and the shadow window.
    CFrameView FrameView() const;
    // The main view's matrices, as the scene pass uses them.
    CMatrix ViewMatrix() const;
    CMatrix ProjMatrix() const;
    // The light's view and projection, as the shadow pass uses them.
    void LightMatrices(CMatrix* view, CMatrix* proj) const;

private:
    CFrameConstants FrameBlock(const CMatrix& view, const CMatrix& proj, const CMatrix& lightView,
                               const CMatrix& lightProj) const;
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
