// CDrawList::AddColliders: a collider set's world-space shapes as triangles
// for the collider overlay. Spheres and boxes are drawn as the contact tests
// see them (a ball of the radius about the first point), capsules and rects
// as a capsule between the two points; a mesh's moved corners are copied.
#include "render/DrawList.h"

#include "render/CRenderModel.h"

#include <cmath>

namespace {

constexpr int RINGS = 8;    // latitude steps of a ball, pole to pole
constexpr int SECTORS = 12;  // longitude steps

struct CVec {
    float x, y, z;
};

CVec Add(CVec a, CVec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
CVec Scale(CVec a, float s) { return {a.x * s, a.y * s, a.z * s}; }
CVec Cross(CVec a, CVec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float Length(CVec a) { return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z); }
CVec Normalized(CVec a) {
    float length = Length(a);
    return length > 0.0f ? Scale(a, 1.0f / length) : CVec{0, 0, 1};
}
CVec At(const CColliderVertex& v) { return {v.m_position[0], v.m_position[1], v.m_position[2]}; }

CColliderVertex Vertex(CVec position, CVec normal) {
    CColliderVertex v{};
    v.m_position[0] = position.x;
    v.m_position[1] = position.y;
    v.m_position[2] = position.z;
    v.m_normal[0] = normal.x;
    v.m_normal[1] = normal.y;
    v.m_normal[2] = normal.z;
    return v;
}

// A capsule from a to b of radius r: a half ball about a, one about b and
// the band between them (a == b gives a ball). Rings run pole to pole; the
// equator's ring is made twice, once about each end.
void AddCapsule(CVec a, CVec b, float r, std::vector<CColliderVertex>* out) {
    CVec axisVector = {b.x - a.x, b.y - a.y, b.z - a.z};
    CVec axis = Length(axisVector) > 1e-6f ? Normalized(axisVector) : CVec{0, 0, 1};
    CVec helper = std::fabs(axis.z) < 0.9f ? CVec{0, 0, 1} : CVec{1, 0, 0};
    CVec u = Normalized(Cross(helper, axis)), v = Cross(axis, u);
    const float pi = 3.14159265f;
    constexpr int RING_COUNT = RINGS + 2;
    CColliderVertex rings[RING_COUNT][SECTORS];
    for (int k = 0; k < RING_COUNT; ++k) {
        const bool lower = k <= RINGS / 2;
        const float polar = pi * static_cast<float>(lower ? k : k - 1) / RINGS - pi / 2;
        for (int s = 0; s < SECTORS; ++s) {
            const float around = 2 * pi * static_cast<float>(s) / SECTORS;
            CVec normal = Add(Add(Scale(u, std::cos(polar) * std::cos(around)), Scale(v, std::cos(polar) * std::sin(around))),
                              Scale(axis, std::sin(polar)));
            rings[k][s] = Vertex(Add(lower ? a : b, Scale(normal, r)), normal);
        }
    }
    for (int k = 0; k + 1 < RING_COUNT; ++k)
        for (int s = 0; s < SECTORS; ++s) {
            const int t = (s + 1) % SECTORS;
            out->insert(out->end(), {rings[k][s], rings[k + 1][s], rings[k + 1][t]});
            out->insert(out->end(), {rings[k][s], rings[k + 1][t], rings[k][t]});
        }
}

}  // namespace

void CDrawList::AddColliders(const CColliderSet& set) {
    const float scale = set.m_owner ? set.m_owner->m_scale[3] : 1.0f;
    for (int64_t i = 0; i < set.m_colliders->m_count; ++i) {
        const CCollider* collider = set.m_colliders->PointerAt<CCollider>(i);
        if (!collider) continue;
        const float radius = collider->m_radius * scale;
        switch (collider->m_type) {
        case COLLIDER_TYPE_SPHERE:
        case COLLIDER_TYPE_BOX:
            if (radius > 0.0f) AddCapsule(At(collider->m_worldPoints[0]), At(collider->m_worldPoints[0]), radius, &m_colliderTriangles);
            break;
        case COLLIDER_TYPE_CAPSULE:
        case COLLIDER_TYPE_RECT:
            if (radius > 0.0f) AddCapsule(At(collider->m_worldPoints[0]), At(collider->m_worldPoints[1]), radius, &m_colliderTriangles);
            break;
        case COLLIDER_TYPE_MESH:
            if (collider->m_worldMeshVertices && collider->m_cornerCount > 0)
                m_colliderTriangles.insert(m_colliderTriangles.end(), collider->m_worldMeshVertices,
                                           collider->m_worldMeshVertices + collider->m_cornerCount / 3 * 3);
            break;
        default: break;
        }
    }
}
