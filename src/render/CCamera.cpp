/*
 * Builds the camera's matrices and the two frame blocks one frame needs. LookTo followed by Mirror
 * gives a view matrix and Projection a perspective one, for both the camera and the light.
 * FitShadowWindow projects the nearest slice of the camera's view into the light's clip space to
 * size the shadow window. FrameView ties these together in order: the light matrices first, since
 * the window and both blocks need them, then the window, then one block per pass.
 */
#include "render/CCamera.h"

#include <algorithm>
#include <cmath>

namespace camera {

namespace {

void Normalize(float v[3]) {
    float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (length == 0.0f) return;
    for (int i = 0; i < 3; ++i) v[i] /= length;
}

void Cross(const float a[3], const float b[3], float out[3]) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

float Dot(const float a[3], const float b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

}  // namespace

// The axes go into the columns of the upper 3x3, and the last row holds each axis's negated dot
// product with the eye, so a row vector at the eye maps to the view-space origin.
CMatrix LookTo(const float eye[3], const float direction[3], const float up[3]) {
    float z[3] = {direction[0], direction[1], direction[2]};
    Normalize(z);
    float x[3];
    Cross(up, z, x);
    Normalize(x);
    float y[3];
    Cross(z, x, y);
    CMatrix m = matrix::Identity();
    float* e = m.m_elements;
    for (int r = 0; r < 3; ++r) {
        e[r * 4 + 0] = x[r];
        e[r * 4 + 1] = y[r];
        e[r * 4 + 2] = z[r];
        e[r * 4 + 3] = 0.0f;
    }
    e[12] = -Dot(x, eye);
    e[13] = -Dot(y, eye);
    e[14] = -Dot(z, eye);
    e[15] = 1.0f;
    return m;
}

CMatrix Mirror() {
    CMatrix m = matrix::Identity();
    m.m_elements[0] = -1.0f;
    return m;
}

CMatrix Projection(float fovDegrees, float aspect) {
    // Half the vertical fov in radians: 45 degrees gives 22.5 degrees, about 0.3927, and a
    // cotangent y of about 2.414; an aspect of 16/9 then makes x about 1.358.
    float half = fovDegrees / 360.0f * 2.0f * matrix::ENGINE_PI * 0.5f;
    float y = std::cos(half) / std::sin(half);
    float x = y / aspect;
    CMatrix m{};
    m.m_elements[0] = x;
    m.m_elements[5] = y;
    // With element 11 at 1, view-space z becomes w, so depth is (50/49 z - 50/49) / z: 0 at z = 1
    // and 1 at z = 50.
    m.m_elements[10] = 1.0204082f;  // 50 / 49
    m.m_elements[11] = 1.0f;
    m.m_elements[14] = -1.0204082f;
    return m;
}

void FitShadowWindow(const float eye[3], const float direction[3], float fovDegrees, float aspect, float distance,
                     const CMatrix& lightViewProj, float window[4]) {
    // Zeroed first so that every early return below leaves the whole light's view.
    std::fill(window, window + 4, 0.0f);
    const float up[3] = {0.0f, 0.0f, 1.0f};
    float z[3] = {direction[0], direction[1], direction[2]};
    Normalize(z);
    if (Dot(z, z) == 0.0f) return;  // no direction: no view to fit
    float x[3], y[3];
    Cross(up, z, x);
    Normalize(x);
    Cross(z, x, y);
    float tanY = std::tan(fovDegrees / 360.0f * 2.0f * matrix::ENGINE_PI * 0.5f), tanX = tanY * aspect;
    float low[2] = {1e30f, 1e30f}, high[2] = {-1e30f, -1e30f};
    // These are the eight corners of the view between depth 1 and distance: along scales the
    // direction plus the tangent offsets, so each point lies at that depth along z, on an edge of
    // the fov.
    for (float along : {1.0f, distance})
        for (float sx : {-1.0f, 1.0f})
            for (float sy : {-1.0f, 1.0f}) {
                float point[4] = {0, 0, 0, 1}, clip[4];
                for (int i = 0; i < 3; ++i) point[i] = eye[i] + along * (z[i] + sx * tanX * x[i] + sy * tanY * y[i]);
                matrix::TransformRow(point, lightViewProj, clip);
                if (!(clip[3] > 1e-3f)) return;  // behind the light: keep the whole view
                for (int i = 0; i < 2; ++i) {
                    low[i] = std::min(low[i], clip[i] / clip[3]);
                    high[i] = std::max(high[i], clip[i] / clip[3]);
                }
            }
    float scale[2], offset[2];
    for (int i = 0; i < 2; ++i) {
        // Within the light's view, with a margin for the filter's texels and
        // the snapping below.
        float margin = std::max(0.02f * (high[i] - low[i]), 0.004f);
        // Clamped to [-1, 1], so the window never reaches past the light's view.
        float from = std::max(-1.0f, low[i] - margin), to = std::min(1.0f, high[i] + margin);
        if (!(to - from > 1e-3f)) return;
        // Snapped (scale to eighths, down; the centre to 1/256), so that a
        // camera that moves a little does not make the shadows' edges crawl.
        scale[i] = std::max(1.0f, std::floor(2.0f / (to - from) * 8.0f) / 8.0f);
        offset[i] = std::round((from + to) * 0.5f * 256.0f) / 256.0f;
    }
    // Stored as scale - 1, so zeros mean scale 1 and offset 0, the whole light's view.
    window[0] = scale[0] - 1.0f;
    window[1] = scale[1] - 1.0f;
    window[2] = offset[0];
    window[3] = offset[1];
}

}  // namespace camera

CCamera CCamera::GameView(std::int32_t width, std::int32_t height) {
    CCamera camera;
    camera.m_aspect = static_cast<float>(width) / static_cast<float>(height);
    camera.m_fovDegrees = 45.0f;
    camera.m_targetLift = 0.2f;
    camera.m_lightPos[0] = -15.0f;
    camera.m_lightPos[1] = 15.0f;
    camera.m_lightPos[2] = 15.0f;
    return camera;
}

// The light's projection is square (aspect 1) and uses the camera's fov.
void CCamera::LightMatrices(CMatrix* view, CMatrix* proj) const {
    const float towardsOrigin[3] = {-m_lightPos[0], -m_lightPos[1], -m_lightPos[2]};
    const float up[3] = {0.0f, 0.0f, 1.0f};
    *view = matrix::Multiply(camera::LookTo(m_lightPos, towardsOrigin, up), camera::Mirror());
    *proj = camera::Projection(m_fovDegrees, 1.0f);
}

CMatrix CCamera::ViewMatrix() const {
    const float target[3] = {m_target[0], m_target[1], m_target[2] + m_targetLift};
    const float direction[3] = {target[0] - m_eye[0], target[1] - m_eye[1], target[2] - m_eye[2]};
    const float up[3] = {0.0f, 0.0f, 1.0f};
    return matrix::Multiply(camera::LookTo(m_eye, direction, up), camera::Mirror());
}

CMatrix CCamera::ProjMatrix() const { return camera::Projection(m_fovDegrees, m_aspect); }

CFrameConstants CCamera::FrameBlock(const CMatrix& view, const CMatrix& proj, const CMatrix& lightView,
                                    const CMatrix& lightProj) const {
    CFrameConstants block{};
    block.m_world = matrix::Identity();  // symmetric: its own transpose
    block.m_view = matrix::Transpose(view);
    block.m_proj = matrix::Transpose(proj);
    block.m_lightView = matrix::Transpose(lightView);
    block.m_lightProj = matrix::Transpose(lightProj);
    block.m_params[0][0] = block.m_params[0][1] = block.m_params[0][2] = 1.0f;
    block.m_params[0][3] = 0.5f;
    for (int i = 0; i < 3; ++i) block.m_lights[0][i] = m_lightPos[i];
    return block;
}

CFrameView CCamera::FrameView() const {
    CFrameView frame{};
    CMatrix lightView, lightProj;
    LightMatrices(&lightView, &lightProj);
    const float target[3] = {m_target[0], m_target[1], m_target[2] + m_targetLift};
    const float direction[3] = {target[0] - m_eye[0], target[1] - m_eye[1], target[2] - m_eye[2]};
    camera::FitShadowWindow(m_eye, direction, m_fovDegrees, m_aspect, SHADOW_DISTANCE,
                            matrix::Multiply(lightView, lightProj), frame.m_shadowWindow);
    // The shadow pass sees the scene from the light, so the light's matrices fill both its camera
    // slots and its light slots.
    frame.m_lightPass = FrameBlock(lightView, lightProj, lightView, lightProj);
    frame.m_scenePass = FrameBlock(ViewMatrix(), ProjMatrix(), lightView, lightProj);
    return frame;
}
