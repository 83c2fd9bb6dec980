#include "game/ContactTests.h"

#include <algorithm>
#include <cmath>

namespace {

CVector3 operator+(CVector3 a, CVector3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
CVector3 operator-(CVector3 a, CVector3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
CVector3 operator-(CVector3 a) { return {-a.x, -a.y, -a.z}; }
CVector3 operator*(CVector3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
float Dot(CVector3 a, CVector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
CVector3 Cross(CVector3 a, CVector3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

CVector3 Normalise(CVector3 v) {
    const float length = contact::Length(v);
    if (!(length > 0.0f)) return {0.0f, 0.0f, 0.0f};
    return {v.x / length, v.y / length, v.z / length};
}

float Clamp01(float t) { return std::clamp(t, 0.0f, 1.0f); }

// The point of segment p0-p1 nearest to `point` (p0 for a segment of zero length).
CVector3 NearestOnSegment(CVector3 point, CVector3 p0, CVector3 p1) {
    const CVector3 axis = p1 - p0;
    const float lengthSquared = Dot(axis, axis);
    if (!(lengthSquared > 0.0f)) return p0;
    return p0 + axis * Clamp01(Dot(point - p0, axis) / lengthSquared);
}

// The foot of the perpendicular from a point on the line through p0 and p1,
// and the point's distance from the segment p0-p1.
struct CSegmentFoot {
    CVector3 m_foot;
    float m_distance;
};

CSegmentFoot PointSegment(CVector3 point, CVector3 p0, CVector3 p1) {
    const CVector3 u = Normalise(p1 - p0);
    const float along = Dot(point - p0, u);
    const CVector3 foot = p0 + u * along;
    float distance;
    if (along < 0.0f)
        distance = contact::Length(point - p0);
    else if (Dot(point - p1, -u) < 0.0f)
        distance = contact::Length(point - p1);
    else
        distance = contact::Length(point - foot);
    return {foot, distance};
}

// The nearest points of segments a0-a1 and b0-b1 (clamped closest points of
// the two lines; any nearest pair when the segments are parallel).
void NearestPointsOfSegments(CVector3 a0, CVector3 a1, CVector3 b0, CVector3 b1, CVector3* onA, CVector3* onB) {
    constexpr float TINY = 1e-12f;
    const CVector3 da = a1 - a0;
    const CVector3 db = b1 - b0;
    const CVector3 r = a0 - b0;
    const float aa = Dot(da, da);
    const float bb = Dot(db, db);
    const float f = Dot(db, r);
    float s = 0.0f;
    float t = 0.0f;
    if (aa <= TINY && bb <= TINY) {
        // two points
    } else if (aa <= TINY) {
        t = Clamp01(f / bb);
    } else {
        const float c = Dot(da, r);
        if (bb <= TINY) {
            s = Clamp01(-c / aa);
        } else {
            const float ab = Dot(da, db);
            const float denominator = aa * bb - ab * ab;
            s = denominator > 0.0f ? Clamp01((ab * f - c * bb) / denominator) : 0.0f;
            t = (ab * s + f) / bb;
            if (t < 0.0f) {
                t = 0.0f;
                s = Clamp01(-c / aa);
            } else if (t > 1.0f) {
                t = 1.0f;
                s = Clamp01((ab - c) / aa);
            }
        }
    }
    *onA = a0 + da * s;
    *onB = b0 + db * t;
}

// One end point of b's axis against a's axis segment, with radius rB.
bool EndPointAgainstAxis(CVector3 end, CVector3 a0, CVector3 a1, float rB, CContact* out) {
    const CSegmentFoot foot = PointSegment(end, a0, a1);
    if (!(foot.m_distance < rB)) return false;
    *out = {foot.m_foot, foot.m_distance, Normalise(NearestOnSegment(end, a0, a1) - end)};
    return true;
}

CVector3 Centroid(const CTriangle& triangle) {
    const CVector3* v = triangle.m_corners;
    return {(v[0].x + v[1].x + v[2].x) / 3.0f, (v[0].y + v[1].y + v[2].y) / 3.0f, (v[0].z + v[1].z + v[2].z) / 3.0f};
}

// Within the triangle's edges, seen along `normal`: the three edge tests
// agree in sign. A point on an edge counts as inside, so that a point on the
// edge shared by two triangles of a mesh belongs to both rather than to
// neither (a character standing exactly over an edge would otherwise fall
// through the floor). A triangle without area contains nothing.
bool InsideTriangle(CVector3 point, const CTriangle& triangle, CVector3 normal) {
    const CVector3* v = triangle.m_corners;
    const float s0 = Dot(Cross(v[1] - v[0], point - v[0]), normal);
    const float s1 = Dot(Cross(v[2] - v[1], point - v[1]), normal);
    const float s2 = Dot(Cross(v[0] - v[2], point - v[2]), normal);
    const bool allNonNegative = s0 >= 0.0f && s1 >= 0.0f && s2 >= 0.0f;
    const bool allNonPositive = s0 <= 0.0f && s1 <= 0.0f && s2 <= 0.0f;
    const bool allZero = s0 == 0.0f && s1 == 0.0f && s2 == 0.0f;
    return (allNonNegative || allNonPositive) && !allZero;
}

// Distance of a point from the plane through the centroid with normal N.
float PlaneDistance(CVector3 point, CVector3 centroid, CVector3 normal, float normalLength) {
    return std::fabs(Dot(point - centroid, normal)) / normalLength;
}

}  // namespace

namespace contact {

float Length(CVector3 v) { return static_cast<float>(std::sqrt(static_cast<double>(Dot(v, v)))); }

bool SphereSphere(CVector3 centreA, float rA, CVector3 centreB, float rB, CContact* out) {
    if (!(Length(centreA - centreB) < rA + rB)) return false;
    const CVector3 point = centreB + Normalise(centreA - centreB) * (rA / (rA + rB));
    *out = {point, Length(point - centreB), Normalise(point - centreB)};
    return true;
}

bool CapsuleSphere(CVector3 a0, CVector3 a1, CVector3 centreB, float rB, CContact* out) {
    const CSegmentFoot foot = PointSegment(centreB, a0, a1);
    if (!(foot.m_distance < rB)) return false;
    *out = {foot.m_foot, foot.m_distance, Normalise(foot.m_foot - centreB)};
    return true;
}

bool SphereCapsule(CVector3 centreA, float rA, CVector3 b0, CVector3 b1, CContact* out) {
    const CSegmentFoot foot = PointSegment(centreA, b0, b1);
    if (!(foot.m_distance < rA)) return false;
    *out = {foot.m_foot, foot.m_distance, Normalise(foot.m_foot - centreA)};
    return true;
}

bool CapsuleCapsule(CVector3 a0, CVector3 a1, CVector3 b0, CVector3 b1, float rB, CContact* out) {
    // Below this sine of the angle between the axes (about 0.06 degrees) the
    // lines count as parallel: their crossing parameter is not defined.
    constexpr float PARALLEL_SINE = 1e-3f;
    const CVector3 dA = Normalise(a1 - a0);
    const CVector3 dB = Normalise(b1 - b0);
    const CVector3 m = Cross(dA, dB);
    const float mLength = Length(m);
    if (!(mLength >= PARALLEL_SINE)) {
        CVector3 onA;
        CVector3 onB;
        NearestPointsOfSegments(a0, a1, b0, b1, &onA, &onB);
        const float distance = Length(onA - onB);
        if (!(distance < rB)) return false;
        *out = {onB, distance, Normalise(onA - onB)};
        return true;
    }

    const float l = Dot(dA, dB);
    const float lineDistance = std::fabs(Dot(b0 - a0, m) / mLength);
    const float x = Dot(dB - dA * l, a0 - b0) / (1.0f - l * l);
    if (-rB < x && x < Length(b1 - b0) + rB) {
        const CVector3 point = b0 + dB * x;
        *out = {point, lineDistance, Normalise(NearestOnSegment(point, a0, a1) - point)};
        return true;
    }

    // b's line passes a's beyond b's ends: test the two end points; the
    // nearer one wins, the second on a tie. A hit by the first end alone
    // counts, just as one by the second end alone does: dropping a real
    // contact because the other end of b is out of reach would let a capsule
    // pass through another end first.
    CContact first;
    CContact second;
    const bool firstHit = EndPointAgainstAxis(b0, a0, a1, rB, &first);
    const bool secondHit = EndPointAgainstAxis(b1, a0, a1, rB, &second);
    if (firstHit && (!secondHit || second.m_value > first.m_value)) {
        *out = first;
        return true;
    }
    if (secondHit) {
        *out = second;
        return true;
    }
    return false;
}

CTrianglePlane PrepareTriangle(const CTriangle& triangle) {
    CTrianglePlane plane;
    plane.m_triangle = triangle;
    plane.m_centroid = Centroid(triangle);
    plane.m_normalLength = Length(triangle.m_normal);
    plane.m_unitNormal = plane.m_normalLength > 0.0f ? triangle.m_normal * (1.0f / plane.m_normalLength) : CVector3{0, 0, 0};
    return plane;
}

bool SphereTriangle(CVector3 centreA, float rA, const CTrianglePlane& plane, CContact* out) {
    if (!(plane.m_normalLength > 0.0f)) return false;
    const CVector3 normal = plane.m_triangle.m_normal;
    const float d = PlaneDistance(centreA, plane.m_centroid, normal, plane.m_normalLength);
    if (!(d < rA) || !InsideTriangle(centreA, plane.m_triangle, normal)) return false;
    // The normal is the triangle's own, also when the centre lies in the
    // plane (d = 0) and the contact point coincides with the centre: the
    // direction from the centre to that point is then undefined, and a zero
    // normal would turn a floor the sphere sits in into a wall without a
    // direction to slide along or be pushed off.
    *out = {centreA + plane.m_unitNormal * d, d, plane.m_unitNormal};
    return true;
}

bool CapsuleTriangle(CVector3 a0, CVector3 a1, float rA, const CTrianglePlane& plane, CContact* out) {
    if (!(plane.m_normalLength > 0.0f)) return false;
    const CVector3 normal = plane.m_triangle.m_normal;
    const CVector3 unit = plane.m_unitNormal;
    const CVector3 v0 = plane.m_triangle.m_corners[0];
    const float side0 = Dot(a0 - v0, unit);
    const float side1 = Dot(a1 - v0, unit);
    const float e0 = PlaneDistance(a0, plane.m_centroid, normal, plane.m_normalLength);
    const float e1 = PlaneDistance(a1, plane.m_centroid, normal, plane.m_normalLength);
    const bool sameSide = (side0 > 0.0f && side1 > 0.0f) || (side0 < 0.0f && side1 < 0.0f);
    if (sameSide && std::min(e0, e1) > rA) return false;
    // Where the axis crosses the plane, by the ends' distances from it. With
    // both ends on the plane that ratio is 0 / 0: the axis lies in the plane,
    // and its middle stands for it (a capsule lying on a floor touches it).
    const float sum = e0 + e1;
    const float t = sum > 0.0f ? e0 / sum : 0.5f;
    const CVector3 crossing = a0 + (a1 - a0) * t;
    if (!InsideTriangle(crossing, plane.m_triangle, normal)) return false;
    *out = {crossing, side0 > 0.0f ? e0 : e1, unit};
    return true;
}

}  // namespace contact
