// Contact tests: the pair tests between collision shapes that the collision
// test (CollisionPass.h) runs, as pure functions of world-space geometry.
//
// Shapes: a sphere is a centre and a radius; a capsule is its axis segment
// (the tests below use a capsule's own radius only where stated, as the
// game's contact rules do); a triangle is three corners with the average of
// its three corner normals as its normal. In every pair, `a` belongs to the
// character under test and `b` to the other object.
//
// A hit gives a contact: a point, a value whose meaning depends on the pair
// (see each function) and a unit normal or a zero vector. The caller keeps the
// contact with the largest value, separately for floors and walls.
//
// Numbers: vector arithmetic in single precision; lengths and distances use
// double-precision square roots narrowed to single. Normalising a vector of
// zero length gives the zero vector. Degenerate input (zero-length or
// parallel axes, triangles without a normal) gives a defined result and never
// divides by zero. Non-finite input may give non-finite output: the caller
// checks a contact before it uses it.
//
// Plain functions without state; any thread.
#pragma once

#include <cstdint>

struct CVector3 {
    float x, y, z;
};

struct CContact {
    CVector3 m_point;
    float m_value;
    CVector3 m_normal;
};

struct CTriangle {
    CVector3 m_corners[3];
    CVector3 m_normal;  // the average of the three corner normals; need not be unit
};

// A triangle with what every test of it derives once: the centroid, the
// length of the averaged normal and its direction (zero without a normal).
struct CTrianglePlane {
    CTriangle m_triangle;
    CVector3 m_centroid;
    CVector3 m_unitNormal;
    float m_normalLength;
};

namespace contact {

CTrianglePlane PrepareTriangle(const CTriangle& triangle);

// |v| with a double-precision square root, narrowed to single.
float Length(CVector3 v);

// Sphere a against sphere b: hit when the centres are closer than rA + rB.
// Point: b's centre moved towards a's centre by rA / (rA + rB) (a fraction
// used as a distance, so the value is that fraction); normal from b towards a.
bool SphereSphere(CVector3 centreA, float rA, CVector3 centreB, float rB, CContact* out);

// Capsule a against sphere b: hit when b's centre is closer than rB to a's
// axis segment. Point: the foot of the perpendicular from b's centre on a's
// axis line; value: the segment distance; normal from b's centre to the point.
bool CapsuleSphere(CVector3 a0, CVector3 a1, CVector3 centreB, float rB, CContact* out);

// Sphere a against capsule b: hit when a's centre is closer than rA to b's
// axis segment. Point: the foot of the perpendicular from a's centre on b's
// axis line; value: the segment distance; normal from a's centre to the point.
bool SphereCapsule(CVector3 centreA, float rA, CVector3 b0, CVector3 b1, CContact* out);

// Capsule a against capsule b (axis against axis). Where b's line passes a's
// line at a parameter X along b within (-rB, |B1 - B0| + rB), the contact is
// that point of b's line with the distance between the two lines as value (no
// comparison with the radii). Otherwise b's two end points are tested against
// a's axis segment with radius rB and the closer hit is taken. Axes that are
// parallel or of zero length take the nearest points of the two segments,
// which hit when closer than rB. The normal points from the contact's point on
// b's axis towards the nearest point of a's axis segment (zero where they meet).
bool CapsuleCapsule(CVector3 a0, CVector3 a1, CVector3 b0, CVector3 b1, float rB, CContact* out);

// Sphere a against triangle b: hit when a's centre lies within the triangle's
// edges or on one of them (seen along its normal) and its distance d from the triangle's plane
// is below rA. Point: the centre moved by d along the normal; value d; normal:
// the unit triangle normal. A triangle without a normal never hits.
bool SphereTriangle(CVector3 centreA, float rA, const CTrianglePlane& plane, CContact* out);
inline bool SphereTriangle(CVector3 centreA, float rA, const CTriangle& triangle, CContact* out) {
    return SphereTriangle(centreA, rA, PrepareTriangle(triangle), out);
}

// Capsule a against triangle b: the axis P0-P1 is cut with the triangle's
// plane at X = P0 + (P1 - P0) e0 / (e0 + e1), e0 and e1 the end points' plane
// distances (the middle of the axis when both are 0); no hit when both ends
// lie on the same side and the nearer is farther than rA, or when X is not
// within the triangle. Value: e0 when P0 lies on the normal's side, else e1;
// normal: the unit triangle normal.
bool CapsuleTriangle(CVector3 a0, CVector3 a1, float rA, const CTrianglePlane& plane, CContact* out);
inline bool CapsuleTriangle(CVector3 a0, CVector3 a1, float rA, const CTriangle& triangle, CContact* out) {
    return CapsuleTriangle(a0, a1, rA, PrepareTriangle(triangle), out);
}

}  // namespace contact
