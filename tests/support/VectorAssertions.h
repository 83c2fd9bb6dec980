// ExpectVector: three floats of the engine (a contact point, a normal, a
// world-space corner) against an expected CVector3, each component within
// the tolerance, in GoogleTest expectations.
#pragma once

#include "game/ContactTests.h"

#include <gtest/gtest.h>

inline void ExpectVector(const float actual[3], CVector3 expected, float tolerance = 1e-5f) {
    EXPECT_NEAR(actual[0], expected.x, tolerance);
    EXPECT_NEAR(actual[1], expected.y, tolerance);
    EXPECT_NEAR(actual[2], expected.z, tolerance);
}
