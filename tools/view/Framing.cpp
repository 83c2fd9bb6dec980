#include "Framing.h"

#include "game/ColliderUpdate.h"
#include "render/CCamera.h"
#include "render/CRenderModel.h"

#include <algorithm>
#include <cmath>

namespace view {

namespace {

constexpr float RENDER_WIDTH = 1920.0f, RENDER_HEIGHT = 1080.0f;
// Radii that fit between the near and far planes with room to spare and stay
// inside the light's shadow; others are scaled to NOMINAL_RADIUS.
constexpr float SMALLEST_RADIUS = 0.7f, LARGEST_RADIUS = 9.0f, NOMINAL_RADIUS = 4.0f;
// From the front left and above; the light stands at (-15, 15, 15), so the
// faces turned to -x and +z are lit.
constexpr float VIEW_DIRECTION[3] = {-1.0f, -0.55f, 0.6f};
constexpr float MARGIN = 1.08f;

// One vertex where the vertex shader places it (SkinnedWorld in the shaders).
bool PlaceVertex(const CRenderModel& model, const CRenderMesh& mesh, const CSkinnedVertex& vertex, int64_t paletteCount,
                 float out[3]) {
    const float local[4] = {vertex.m_position[0], vertex.m_position[1], vertex.m_position[2], 1.0f};
    float bound[4];
    matrix::TransformRow(local, mesh.m_bindShapeMatrix, bound);
    float sum[4] = {0, 0, 0, 0};
    bool skinned = false;
    for (const CBoneWeight& pair : vertex.m_boneWeights) {
        int64_t entry = 0;
        if (!SkinningPairApplies(pair.m_boneIndex, pair.m_weight, paletteCount, &entry)) continue;
        float moved[4];
        matrix::TransformRow(bound, model.Bone(entry)->m_finalMatrix, moved);
        for (int c = 0; c < 4; ++c) sum[c] += pair.m_weight * moved[c];
        skinned = true;
    }
    float world[4];
    matrix::TransformRow(skinned ? sum : bound, model.m_world, world);
    // A bind-shape matrix with a projective column gives w != 1; the picture
    // shows the point at xyz / w, and nothing for w <= 0.
    if (!(world[3] > 1e-6f)) return false;
    for (int c = 0; c < 3; ++c) out[c] = world[c] / world[3];
    return std::isfinite(out[0]) && std::isfinite(out[1]) && std::isfinite(out[2]);
}

template <class TVisit> void ForEachPlacedVertex(const CRenderModel& model, TVisit&& visit) {
    int64_t paletteCount = std::min<int64_t>(model.m_bones->m_count, MAX_GPU_PALETTE_BONES);
    for (int64_t i = 0; i < model.m_meshes->m_count; ++i) {
        const CRenderMesh* mesh = model.Mesh(i);
        if (!mesh) continue;
        // Only vertices that some triangle uses count.
        std::vector<uint8_t> used(mesh->m_vertices.size(), 0);
        for (const auto& indices : mesh->m_indexArrays)
            for (uint32_t index : indices)
                if (index < used.size()) used[index] = 1;
        for (size_t v = 0; v < mesh->m_vertices.size(); ++v) {
            float point[3];
            if (used[v] && PlaceVertex(model, *mesh, mesh->m_vertices[v], paletteCount, point)) visit(point);
        }
    }
}

}  // namespace

CBounds MeasurePosedModel(const CRenderModel& model) {
    CBounds bounds;
    float low[3] = {INFINITY, INFINITY, INFINITY}, high[3] = {-INFINITY, -INFINITY, -INFINITY};
    ForEachPlacedVertex(model, [&](const float p[3]) {
        for (int c = 0; c < 3; ++c) {
            low[c] = std::min(low[c], p[c]);
            high[c] = std::max(high[c], p[c]);
        }
        bounds.m_empty = false;
    });
    if (bounds.m_empty) return bounds;
    for (int c = 0; c < 3; ++c) bounds.m_centre[c] = 0.5f * (low[c] + high[c]);
    float farthest = 0.0f;
    ForEachPlacedVertex(model, [&](const float p[3]) {
        float dx = p[0] - bounds.m_centre[0], dy = p[1] - bounds.m_centre[1], dz = p[2] - bounds.m_centre[2];
        farthest = std::max(farthest, dx * dx + dy * dy + dz * dz);
    });
    bounds.m_radius = std::sqrt(farthest);
    return bounds;
}

float FittingScale(float radius) {
    if (!(radius > 1e-6f) || !std::isfinite(radius)) return 1.0f;
    if (radius >= SMALLEST_RADIUS && radius <= LARGEST_RADIUS) return 1.0f;
    return NOMINAL_RADIUS / radius;
}

void AimCamera(CCamera* camera, float radius, float cropWidth, float cropHeight) {
    *camera = CCamera::GameView(static_cast<int32_t>(RENDER_WIDTH), static_cast<int32_t>(RENDER_HEIGHT));
    camera->m_targetLift = 0.0f;  // the model's centre, not a character's head
    // The narrower of the kept part's two half-angles decides the distance.
    float tanHalf = std::tan(matrix::DegreesToRadians(camera->m_fovDegrees) * 0.5f) * std::min(cropWidth, cropHeight) / RENDER_HEIGHT;
    float distance = std::max(radius, 0.05f) * MARGIN / std::sin(std::atan(tanHalf));
    float length = std::sqrt(VIEW_DIRECTION[0] * VIEW_DIRECTION[0] + VIEW_DIRECTION[1] * VIEW_DIRECTION[1] +
                             VIEW_DIRECTION[2] * VIEW_DIRECTION[2]);
    for (int c = 0; c < 3; ++c) {
        camera->m_target[c] = 0.0f;
        camera->m_eye[c] = VIEW_DIRECTION[c] / length * distance;
    }
}

}  // namespace view
