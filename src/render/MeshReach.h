// Where a drawn object can reach: the box of a mesh's vertices as stored,
// measured once when the mesh is built, and from it, each frame, a box in
// the world that holds every vertex as the shaders place it (through the
// bind shape, the bone palette and the object's world matrix), and its
// rectangle on a target. The renderer spends per-pixel work only inside such
// rectangles: the composite's outline around the characters, and the shadow
// target's restore where the characters' shadow depths were.
//
// The box is conservative only where skinning blends positions: a vertex
// whose counted pairs (bone index >= 1 naming a palette entry, weight above
// 1e-7) sum to one lies in the convex hull of its bones' images of the box.
// A mesh with other weights, a pair naming a bone beyond the palette, or a
// bone matrix that is not affine gives no box, and the callers then cover the
// whole target.
//
// Threads: pure functions on data.
#pragma once

#include "core/Matrix.h"
#include "render/CSkinnedVertex.h"

#include <cstdint>
#include <span>

struct CMeshReach {
    float m_low[3] = {0, 0, 0}, m_high[3] = {0, 0, 0};
    bool m_empty = true;            // no vertices
    std::uint32_t m_maxBone = 0;    // the highest bone index a counted pair names; 0 for none
    bool m_blendsInHull = true;     // every vertex's counted weights sum to 1 (or it has none)
};

// The reach of a mesh's vertices.
CMeshReach MeasureMeshReach(std::span<const CSkinnedVertex> vertices);

// An axis-aligned box in the world; m_bounded false: it may reach anywhere.
struct CWorldBox {
    float m_low[3] = {1e30f, 1e30f, 1e30f}, m_high[3] = {-1e30f, -1e30f, -1e30f};
    bool m_bounded = true;
    bool IsEmpty() const { return m_bounded && m_low[0] > m_high[0]; }
    void Add(const float point[3]);
    void Add(const CWorldBox& box);
};

// Grows box by where a mesh with this reach goes: the mesh's box through the
// bind shape, then through each of the palette's bones (entries 1 ..
// paletteCount - 1) and unskinned, then through the object's world matrix.
// All matrices in row-vector form, as the CPU holds them.
void AddMeshReach(const CMeshReach& reach, const CMatrix& bindShape, const CMatrix* palette, std::uint32_t paletteCount,
                  const CMatrix& world, CWorldBox* box);

// A rectangle of target pixels, [x0, x1) x [y0, y1), row 0 at the top.
struct CPixelRect {
    std::int32_t m_x0 = 0, m_y0 = 0, m_x1 = 0, m_y1 = 0;
    bool IsEmpty() const { return m_x1 <= m_x0 || m_y1 <= m_y0; }
    bool operator==(const CPixelRect&) const = default;
};
CPixelRect Union(const CPixelRect& a, const CPixelRect& b);
bool Overlaps(const CPixelRect& a, const CPixelRect& b);

// The pixels of a width x height target that the box covers when drawn
// through worldToClip (row-vector form; clip y up, as the device's viewport
// flips it), grown by margin pixels and clipped to the target. The whole
// target when the box is unbounded or reaches behind the eye.
CPixelRect ProjectBox(const CWorldBox& box, const CMatrix& worldToClip, std::int32_t width, std::int32_t height,
                      std::int32_t margin);
