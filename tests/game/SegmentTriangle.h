// Whether a segment passes through a triangle (Möller–Trumbore): the
// play-tests' check that no step of a character crossed a wall triangle.
#pragma once

#include <array>
#include <cmath>

namespace test_geometry {

using CVec = std::array<float, 3>;

inline bool SegmentHitsTriangle(const CVec& p0, const CVec& p1, const float* a, const float* b, const float* c) {
    CVec d{p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
    CVec e1{b[0] - a[0], b[1] - a[1], b[2] - a[2]}, e2{c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    CVec h{d[1] * e2[2] - d[2] * e2[1], d[2] * e2[0] - d[0] * e2[2], d[0] * e2[1] - d[1] * e2[0]};
    float det = e1[0] * h[0] + e1[1] * h[1] + e1[2] * h[2];
    if (std::fabs(det) < 1e-9f) return false;  // segment parallel to the plane
    CVec s{p0[0] - a[0], p0[1] - a[1], p0[2] - a[2]};
    float u = (s[0] * h[0] + s[1] * h[1] + s[2] * h[2]) / det;
    if (u < 0 || u > 1) return false;
    CVec q{s[1] * e1[2] - s[2] * e1[1], s[2] * e1[0] - s[0] * e1[2], s[0] * e1[1] - s[1] * e1[0]};
    float v = (d[0] * q[0] + d[1] * q[1] + d[2] * q[2]) / det;
    if (v < 0 || u + v > 1) return false;
    float t = (e2[0] * q[0] + e2[1] * q[1] + e2[2] * q[2]) / det;
    return t >= 0 && t <= 1;
}

}  // namespace test_geometry
