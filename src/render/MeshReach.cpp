#include "render/MeshReach.h"

#include <algorithm>
#include <cmath>

namespace {

// Weight sums this far from 1 still count as a blend (rounding in the files).
constexpr float WEIGHT_SUM_TOLERANCE = 1e-3f;

bool Counts(const CBoneWeight& pair) { return pair.m_boneIndex >= 1.0f && pair.m_weight > 1e-7f; }

void Corners(const float low[3], const float high[3], float corners[8][4]) {
    for (int c = 0; c < 8; ++c) {
        corners[c][0] = (c & 1) ? high[0] : low[0];
        corners[c][1] = (c & 2) ? high[1] : low[1];
        corners[c][2] = (c & 4) ? high[2] : low[2];
        corners[c][3] = 1.0f;
    }
}

// The box of the eight corners through m; false when m is not affine (a
// point's w would leave 1), where positions could go anywhere.
bool TransformBox(const float low[3], const float high[3], const CMatrix& m, CWorldBox* out) {
    float corners[8][4];
    Corners(low, high, corners);
    for (auto& corner : corners) {
        float moved[4];
        matrix::TransformRow(corner, m, moved);
        if (!(std::fabs(moved[3] - 1.0f) < 1e-4f)) return false;
        out->Add(moved);
    }
    return true;
}

}  // namespace

CMeshReach MeasureMeshReach(std::span<const CSkinnedVertex> vertices) {
    CMeshReach reach;
    for (const CSkinnedVertex& vertex : vertices) {
        float sum = 0.0f;
        bool skinned = false;
        for (const CBoneWeight& pair : vertex.m_boneWeights) {
            if (!Counts(pair)) continue;
            skinned = true;
            sum += pair.m_weight;
            // Compared as floats: a huge index never becomes an integer.
            reach.m_maxBone = pair.m_boneIndex >= 4294967040.0f ? 0xFFFFFFFFu
                                                                : std::max(reach.m_maxBone, static_cast<std::uint32_t>(pair.m_boneIndex));
        }
        if (skinned && !(std::fabs(sum - 1.0f) <= WEIGHT_SUM_TOLERANCE)) reach.m_blendsInHull = false;
        for (int i = 0; i < 3; ++i) {
            float p = vertex.m_position[i];
            if (!std::isfinite(p)) reach.m_blendsInHull = false;
            if (reach.m_empty || p < reach.m_low[i]) reach.m_low[i] = p;
            if (reach.m_empty || p > reach.m_high[i]) reach.m_high[i] = p;
        }
        reach.m_empty = false;
    }
    return reach;
}

void CWorldBox::Add(const float point[3]) {
    for (int i = 0; i < 3; ++i) {
        m_low[i] = std::min(m_low[i], point[i]);
        m_high[i] = std::max(m_high[i], point[i]);
    }
}

void CWorldBox::Add(const CWorldBox& box) {
    m_bounded = m_bounded && box.m_bounded;
    if (box.m_bounded && !box.IsEmpty()) {
        Add(box.m_low);
        Add(box.m_high);
    }
}

// The box of where a mesh's vertices go, into placed; false where no box holds them.
static bool PlaceMeshReach(const CMeshReach& reach, const CMatrix& bindShape, const CMatrix* palette, std::uint32_t paletteCount,
                    const CMatrix& world, CWorldBox* placed) {
    // A pair naming a bone beyond the palette is skipped by the shaders, so
    // its vertex's remaining weights no longer sum to one.
    if (!reach.m_blendsInHull || reach.m_maxBone >= std::max<std::uint32_t>(paletteCount, 1)) return false;
    CWorldBox bind;
    if (!TransformBox(reach.m_low, reach.m_high, bindShape, &bind)) return false;
    // Unskinned vertices stay in the bind box; skinned ones lie in the hull
    // of their bones' images of it.
    CWorldBox posed = bind;
    for (std::uint32_t b = 1; b <= reach.m_maxBone; ++b)
        if (!TransformBox(bind.m_low, bind.m_high, palette[b], &posed)) return false;
    return TransformBox(posed.m_low, posed.m_high, world, placed);
}

void AddMeshReach(const CMeshReach& reach, const CMatrix& bindShape, const CMatrix* palette, std::uint32_t paletteCount,
                  const CMatrix& world, CWorldBox* box) {
    if (reach.m_empty || !box->m_bounded) return;
    CWorldBox placed;
    if (PlaceMeshReach(reach, bindShape, palette, paletteCount, world, &placed)) box->Add(placed);
    else box->m_bounded = false;
}

CPixelRect Union(const CPixelRect& a, const CPixelRect& b) {
    if (a.IsEmpty()) return b;
    if (b.IsEmpty()) return a;
    return {std::min(a.m_x0, b.m_x0), std::min(a.m_y0, b.m_y0), std::max(a.m_x1, b.m_x1), std::max(a.m_y1, b.m_y1)};
}

bool Overlaps(const CPixelRect& a, const CPixelRect& b) {
    return !a.IsEmpty() && !b.IsEmpty() && a.m_x0 < b.m_x1 && b.m_x0 < a.m_x1 && a.m_y0 < b.m_y1 && b.m_y0 < a.m_y1;
}

CPixelRect ProjectBox(const CWorldBox& box, const CMatrix& worldToClip, std::int32_t width, std::int32_t height,
                      std::int32_t margin) {
    const CPixelRect whole{0, 0, width, height};
    if (!box.m_bounded) return whole;
    if (box.IsEmpty()) return {};
    float corners[8][4];
    Corners(box.m_low, box.m_high, corners);
    float low[2] = {1e30f, 1e30f}, high[2] = {-1e30f, -1e30f};
    for (auto& corner : corners) {
        float clip[4];
        matrix::TransformRow(corner, worldToClip, clip);
        // At or behind the eye the projection wraps round: no rectangle holds it.
        if (!(clip[3] > 1e-4f)) return whole;
        for (int i = 0; i < 2; ++i) {
            low[i] = std::min(low[i], clip[i] / clip[3]);
            high[i] = std::max(high[i], clip[i] / clip[3]);
        }
    }
    if (!(low[0] < 1.0f && high[0] > -1.0f && low[1] < 1.0f && high[1] > -1.0f)) return {};
    auto column = [&](float ndc) { return (ndc * 0.5f + 0.5f) * static_cast<float>(width); };
    auto row = [&](float ndc) { return (0.5f - ndc * 0.5f) * static_cast<float>(height); };
    auto clampTo = [](float v, std::int32_t limit) {
        return static_cast<std::int32_t>(std::clamp(v, 0.0f, static_cast<float>(limit)));
    };
    CPixelRect rect;
    rect.m_x0 = clampTo(std::floor(column(low[0])) - static_cast<float>(margin), width);
    rect.m_x1 = clampTo(std::ceil(column(high[0])) + static_cast<float>(margin), width);
    rect.m_y0 = clampTo(std::floor(row(high[1])) - static_cast<float>(margin), height);
    rect.m_y1 = clampTo(std::ceil(row(low[1])) + static_cast<float>(margin), height);
    return rect;
}
