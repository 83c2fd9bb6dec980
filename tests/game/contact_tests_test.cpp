// The pair tests of collision shapes: where a hit lies, its value and its
// normal, including the degenerate shapes (zero-length and parallel axes,
// axes lying in a triangle's plane, triangles without a normal).
#include "game/ContactTests.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <string>
#include <functional>
#include <optional>

namespace {

using contact::CapsuleCapsule;
using contact::CapsuleSphere;
using contact::CapsuleTriangle;
using contact::SphereCapsule;
using contact::SphereSphere;
using contact::SphereTriangle;

struct PairCase {
    const char* name;
    std::function<bool(CContact*)> test;
    std::optional<CContact> expected;  // none: no hit
};

void PrintTo(const PairCase& c, std::ostream* os) { *os << c.name; }

std::string CaseName(const ::testing::TestParamInfo<PairCase>& info) {
    std::string name = info.param.name;
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
}

bool Finite(const CContact& c) {
    for (float f : {c.m_point.x, c.m_point.y, c.m_point.z, c.m_value, c.m_normal.x, c.m_normal.y, c.m_normal.z})
        if (!std::isfinite(f)) return false;
    return true;
}

class PairTests : public ::testing::TestWithParam<PairCase> {};

TEST_P(PairTests, GiveTheExpectedContact) {
    const PairCase& c = GetParam();
    CContact hit{};
    const bool isHit = c.test(&hit);
    ASSERT_EQ(isHit, c.expected.has_value());
    if (!isHit) return;
    ASSERT_TRUE(Finite(hit));
    const CContact& e = *c.expected;
    constexpr float EPS = 1e-5f;
    EXPECT_NEAR(hit.m_point.x, e.m_point.x, EPS);
    EXPECT_NEAR(hit.m_point.y, e.m_point.y, EPS);
    EXPECT_NEAR(hit.m_point.z, e.m_point.z, EPS);
    EXPECT_NEAR(hit.m_value, e.m_value, EPS);
    EXPECT_NEAR(hit.m_normal.x, e.m_normal.x, EPS);
    EXPECT_NEAR(hit.m_normal.y, e.m_normal.y, EPS);
    EXPECT_NEAR(hit.m_normal.z, e.m_normal.z, EPS);
}

// A horizontal triangle around the origin, facing up.
const CTriangle FLAT{{{-1, -1, 0}, {1, -1, 0}, {0, 1, 0}}, {0, 0, 1}};
// A triangle whose corners carry no normal.
const CTriangle NO_NORMAL{{{-1, -1, 0}, {1, -1, 0}, {0, 1, 0}}, {0, 0, 0}};

// A shallow crossing: b's line meets a's (the x axis) at the origin, 10
// degrees off, but b starts 2 units along its line, beyond rB from there.
const float C10 = std::cos(10.0f * 3.14159265f / 180.0f);
const float S10 = std::sin(10.0f * 3.14159265f / 180.0f);
const CVector3 SHALLOW_NEAR{2 * C10, 2 * S10, 0};   // 0.347 from a's axis
const CVector3 SHALLOW_FAR{3 * C10, 3 * S10, 0};    // 0.521 from a's axis

INSTANTIATE_TEST_SUITE_P(
    SphereSphere, PairTests,
    ::testing::Values(
        // Contact point rA / (rA + rB) from b's centre towards a; horizontal normal.
        PairCase{"Side by side 1.5 apart", [](CContact* h) { return SphereSphere({1.5f, 0, 0}, 1, {0, 0, 0}, 1, h); },
                 CContact{{0.5f, 0, 0}, 0.5f, {1, 0, 0}}},
        PairCase{"Stacked", [](CContact* h) { return SphereSphere({0, 0, 1.5f}, 1, {0, 0, 0}, 1, h); },
                 CContact{{0, 0, 0.5f}, 0.5f, {0, 0, 1}}},
        PairCase{"Unequal radii", [](CContact* h) { return SphereSphere({0, 2, 0}, 1, {0, 0, 0}, 3, h); },
                 CContact{{0, 0.25f, 0}, 0.25f, {0, 1, 0}}},
        PairCase{"Touching is no hit", [](CContact* h) { return SphereSphere({2, 0, 0}, 1, {0, 0, 0}, 1, h); }, std::nullopt},
        PairCase{"Same centre: zero normal", [](CContact* h) { return SphereSphere({1, 1, 1}, 1, {1, 1, 1}, 1, h); },
                 CContact{{1, 1, 1}, 0, {0, 0, 0}}}),
    CaseName);

INSTANTIATE_TEST_SUITE_P(
    CapsuleAndSphere, PairTests,
    ::testing::Values(
        // Capsule a, sphere b: b's radius decides; normal from b's centre to the foot.
        PairCase{"Sphere beside the axis", [](CContact* h) { return CapsuleSphere({0, 0, 0}, {0, 0, 2}, {0.5f, 0, 1}, 1, h); },
                 CContact{{0, 0, 1}, 0.5f, {-1, 0, 0}}},
        PairCase{"Sphere beside the axis, too small", [](CContact* h) { return CapsuleSphere({0, 0, 0}, {0, 0, 2}, {0.5f, 0, 1}, 0.5f, h); },
                 std::nullopt},
        // Beyond the end the distance is to the end point; the point stays the foot on the line.
        PairCase{"Sphere beyond the end", [](CContact* h) { return CapsuleSphere({0, 0, 0}, {0, 0, 2}, {0.5f, 0, 3}, 1.2f, h); },
                 CContact{{0, 0, 3}, std::sqrt(1.25f), {-1, 0, 0}}},
        PairCase{"Sphere before the start", [](CContact* h) { return CapsuleSphere({0, 0, 0}, {0, 0, 2}, {0, 0.6f, -0.8f}, 1.1f, h); },
                 CContact{{0, 0, -0.8f}, 1.0f, {0, -1, 0}}},
        PairCase{"Zero-length axis", [](CContact* h) { return CapsuleSphere({0, 0, 1}, {0, 0, 1}, {0.6f, 0, 1}, 1, h); },
                 CContact{{0, 0, 1}, 0.6f, {-1, 0, 0}}},
        // Sphere a, capsule b: a's radius decides; normal from a's centre to the foot.
        PairCase{"Sphere a beside capsule b", [](CContact* h) { return SphereCapsule({0.5f, 0, 1}, 1, {0, 0, 0}, {0, 0, 2}, h); },
                 CContact{{0, 0, 1}, 0.5f, {-1, 0, 0}}},
        PairCase{"Sphere a too small", [](CContact* h) { return SphereCapsule({0.5f, 0, 1}, 0.4f, {0, 0, 0}, {0, 0, 2}, h); },
                 std::nullopt}),
    CaseName);

INSTANTIATE_TEST_SUITE_P(
    CapsuleCapsule, PairTests,
    ::testing::Values(
        // Crossing axes: the point on b's line nearest a's line, the lines'
        // distance as value, the normal from there to a's axis.
        PairCase{"Crossing, a above b", [](CContact* h) { return CapsuleCapsule({-1, 0, 0.3f}, {1, 0, 0.3f}, {0, -1, 0}, {0, 1, 0}, 0.5f, h); },
                 CContact{{0, 0, 0}, 0.3f, {0, 0, 1}}},
        PairCase{"Crossing, a beside b", [](CContact* h) { return CapsuleCapsule({0.2f, 0, -1}, {0.2f, 0, 1}, {0, -1, 0}, {0, 1, 0}, 0.5f, h); },
                 CContact{{0, 0, 0}, 0.2f, {1, 0, 0}}},
        PairCase{"Crossing axes that meet: zero normal", [](CContact* h) { return CapsuleCapsule({-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, 0.5f, h); },
                 CContact{{0, 0, 0}, 0, {0, 0, 0}}},
        // The lines' distance is not compared with the radii.
        PairCase{"Crossing far apart", [](CContact* h) { return CapsuleCapsule({-1, 0, 5}, {1, 0, 5}, {0, -1, 0}, {0, 1, 0}, 0.5f, h); },
                 CContact{{0, 0, 0}, 5, {0, 0, 1}}},
        // The crossing lies beyond b's end: b's end points against a's axis.
        PairCase{"Only b's first end reaches a", [](CContact* h) { return CapsuleCapsule({-3, 0, 0}, {3, 0, 0}, SHALLOW_NEAR, SHALLOW_FAR, 0.5f, h); },
                 CContact{{SHALLOW_NEAR.x, 0, 0}, SHALLOW_NEAR.y, {0, -1, 0}}},
        PairCase{"Only b's second end reaches a", [](CContact* h) { return CapsuleCapsule({-3, 0, 0}, {3, 0, 0}, SHALLOW_FAR, SHALLOW_NEAR, 0.5f, h); },
                 CContact{{SHALLOW_NEAR.x, 0, 0}, SHALLOW_NEAR.y, {0, -1, 0}}},
        PairCase{"Both ends reach a: the nearer", [](CContact* h) { return CapsuleCapsule({-3, 0, 0}, {3, 0, 0}, SHALLOW_FAR, SHALLOW_NEAR, 0.6f, h); },
                 CContact{{SHALLOW_NEAR.x, 0, 0}, SHALLOW_NEAR.y, {0, -1, 0}}},
        PairCase{"Neither end reaches a", [](CContact* h) { return CapsuleCapsule({-3, 0, 0}, {3, 0, 0}, SHALLOW_NEAR, SHALLOW_FAR, 0.3f, h); },
                 std::nullopt},
        // Parallel and zero-length axes: the nearest points of the two segments.
        PairCase{"Parallel side by side", [](CContact* h) { return CapsuleCapsule({0, 0, 0}, {0, 0, 2}, {0.5f, 0, 0}, {0.5f, 0, 2}, 0.6f, h); },
                 CContact{{0.5f, 0, 0}, 0.5f, {-1, 0, 0}}},
        PairCase{"Parallel, opposite directions", [](CContact* h) { return CapsuleCapsule({0, 0, 0}, {0, 0, 2}, {0, 0.5f, 3}, {0, 0.5f, 1}, 0.6f, h); },
                 CContact{{0, 0.5f, 1}, 0.5f, {0, -1, 0}}},
        PairCase{"Parallel too far apart", [](CContact* h) { return CapsuleCapsule({0, 0, 0}, {0, 0, 2}, {0.5f, 0, 0}, {0.5f, 0, 2}, 0.4f, h); },
                 std::nullopt},
        PairCase{"In line, one after the other", [](CContact* h) { return CapsuleCapsule({0, 0, 0}, {0, 0, 1}, {0, 0, 3}, {0, 0, 4}, 2.5f, h); },
                 CContact{{0, 0, 3}, 2, {0, 0, -1}}},
        PairCase{"a of zero length", [](CContact* h) { return CapsuleCapsule({0, 0, 1}, {0, 0, 1}, {0.3f, 0, 0}, {0.3f, 0, 2}, 0.5f, h); },
                 CContact{{0.3f, 0, 1}, 0.3f, {-1, 0, 0}}},
        PairCase{"b of zero length", [](CContact* h) { return CapsuleCapsule({0, 0, 0}, {0, 0, 2}, {0.3f, 0, 1}, {0.3f, 0, 1}, 0.5f, h); },
                 CContact{{0.3f, 0, 1}, 0.3f, {-1, 0, 0}}},
        PairCase{"Both of zero length, same point", [](CContact* h) { return CapsuleCapsule({1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}, 0.5f, h); },
                 CContact{{1, 1, 1}, 0, {0, 0, 0}}}),
    CaseName);

INSTANTIATE_TEST_SUITE_P(
    SphereTriangle, PairTests,
    ::testing::Values(
        // Below the plane the point is the centre's projection onto it; above
        // it the point lies d beyond the centre. Both are floor contacts.
        PairCase{"Centre 0.1 below", [](CContact* h) { return SphereTriangle({0, 0, -0.1f}, 0.2f, FLAT, h); },
                 CContact{{0, 0, 0}, 0.1f, {0, 0, 1}}},
        PairCase{"Centre 0.1 above", [](CContact* h) { return SphereTriangle({0, 0, 0.1f}, 0.2f, FLAT, h); },
                 CContact{{0, 0, 0.2f}, 0.1f, {0, 0, 1}}},
        PairCase{"Centre in the plane", [](CContact* h) { return SphereTriangle({0, 0, 0}, 0.2f, FLAT, h); },
                 CContact{{0, 0, 0}, 0, {0, 0, 1}}},
        PairCase{"Too far above", [](CContact* h) { return SphereTriangle({0, 0, 0.3f}, 0.2f, FLAT, h); }, std::nullopt},
        PairCase{"Centre above an edge", [](CContact* h) { return SphereTriangle({0, -1, 0.1f}, 0.2f, FLAT, h); },
                 CContact{{0, -1, 0.2f}, 0.1f, {0, 0, 1}}},
        PairCase{"Beside the triangle", [](CContact* h) { return SphereTriangle({1.2f, 0, 0.1f}, 0.5f, FLAT, h); }, std::nullopt},
        PairCase{"No normal", [](CContact* h) { return SphereTriangle({0, 0, 0.1f}, 0.2f, NO_NORMAL, h); }, std::nullopt}),
    CaseName);

INSTANTIATE_TEST_SUITE_P(
    CapsuleTriangle, PairTests,
    ::testing::Values(
        // Through the plane: the axis is cut where the plane distances say;
        // the value is the distance of the end below the plane.
        PairCase{"Axis through the triangle", [](CContact* h) { return CapsuleTriangle({0, 0, -1}, {0, 0, 3}, 0.1f, FLAT, h); },
                 CContact{{0, 0, 0}, 3, {0, 0, 1}}},
        PairCase{"Axis through, starting above", [](CContact* h) { return CapsuleTriangle({0, 0, 1}, {0, 0, -3}, 0.1f, FLAT, h); },
                 CContact{{0, 0, 0}, 1, {0, 0, 1}}},
        // Both ends above, the lower one within the radius.
        PairCase{"Standing on the triangle", [](CContact* h) { return CapsuleTriangle({0, 0, 0.1f}, {0, 0, 2}, 0.2f, FLAT, h); },
                 CContact{{0, 0, 0.1f + 1.9f * 0.1f / 2.1f}, 0.1f, {0, 0, 1}}},
        PairCase{"Hovering above", [](CContact* h) { return CapsuleTriangle({0, 0, 0.5f}, {0, 0, 2}, 0.2f, FLAT, h); }, std::nullopt},
        PairCase{"Crossing the plane beside the triangle", [](CContact* h) { return CapsuleTriangle({5, 0, -1}, {5, 0, 1}, 0.2f, FLAT, h); },
                 std::nullopt},
        // Lying in the plane: its middle stands for it.
        PairCase{"Axis in the plane", [](CContact* h) { return CapsuleTriangle({-0.2f, 0, 0}, {0.2f, 0, 0}, 0.2f, FLAT, h); },
                 CContact{{0, 0, 0}, 0, {0, 0, 1}}},
        PairCase{"Axis of zero length on the plane", [](CContact* h) { return CapsuleTriangle({0, 0, 0}, {0, 0, 0}, 0.2f, FLAT, h); },
                 CContact{{0, 0, 0}, 0, {0, 0, 1}}},
        PairCase{"Lying beside a wall", [](CContact* h) {
                     const CTriangle wall{{{0, -1, 0}, {0, 1, 0}, {0, 0, 2}}, {-1, 0, 0}};
                     return CapsuleTriangle({-0.3f, 0, 0.5f}, {-0.3f, 0, 1.0f}, 0.4f, wall, h);
                 },
                 CContact{{-0.3f, 0, 0.75f}, 0.3f, {-1, 0, 0}}},
        PairCase{"No normal", [](CContact* h) { return CapsuleTriangle({0, 0, -1}, {0, 0, 1}, 0.2f, NO_NORMAL, h); }, std::nullopt}),
    CaseName);

}  // namespace
