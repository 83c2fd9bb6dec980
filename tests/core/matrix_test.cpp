/*
 * Checks the matrix helpers under a row-vector convention: a point is a row multiplied by the
 * matrix, translation sits in elements 12 to 14, and Multiply(a, b) applies a before b. The tests
 * compare whole matrices with MatricesNear, often at zero tolerance, and trace single points
 * through TransformRow.
 */
#include "core/Matrix.h"

#include "MatrixAssertions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace {

using render_test::MatricesNear;

// Fills elements in row-major order from the list, so a literal reads the way the matrix is
// written; any element left unlisted stays 0.
CMatrix Rows(std::initializer_list<float> elements) {
    CMatrix m{};
    int i = 0;
    for (float element : elements) m.m_elements[i++] = element;
    return m;
}

// Transforms (x, y, z, 1) as a row and expects the given point back with w still 1, so it suits
// only affine matrices.
void ExpectPoint(const CMatrix& m, float x, float y, float z, float ex, float ey, float ez) {
    const float in[4] = {x, y, z, 1.0f};
    float out[4];
    matrix::TransformRow(in, m, out);
    EXPECT_NEAR(out[0], ex, 1e-5f);
    EXPECT_NEAR(out[1], ey, 1e-5f);
    EXPECT_NEAR(out[2], ez, 1e-5f);
    EXPECT_NEAR(out[3], 1.0f, 1e-6f);
}

TEST(Matrix, DegreesUseTheEngineConstant) {
    // The conversion is degrees / 360 * 2 * 3.14159, so 180 degrees gives exactly 3.14159 rather
    // than float pi.
    EXPECT_EQ(matrix::DegreesToRadians(180.0f), 3.14159f);
    EXPECT_EQ(matrix::DegreesToRadians(90.0f), 90.0f / 360.0f * 2.0f * 3.14159f);
    EXPECT_NE(matrix::DegreesToRadians(180.0f), std::numbers::pi_v<float>);
}

// Rows as the elementary matrices are written out, row by row, with the
// cosine and sine of the engine's 90 degrees.
TEST(Matrix, ElementaryMatricesMatchTheirRows) {
    // Taken through the engine's own conversion, so c and s carry the same rounding as the
    // matrices under test, and the zero-tolerance comparison can hold.
    const float c = std::cos(matrix::DegreesToRadians(90.0f));
    const float s = std::sin(matrix::DegreesToRadians(90.0f));
    struct Case {
        const char* name;
        CMatrix actual;
        CMatrix expected;
    } cases[] = {
        {"S", matrix::Scaling(2, 3, 4), Rows({2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1})},
        {"Rx", matrix::RotationX(matrix::DegreesToRadians(90)), Rows({1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1})},
        {"Ry", matrix::RotationY(matrix::DegreesToRadians(90)), Rows({c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1})},
        {"Rz", matrix::RotationZ(matrix::DegreesToRadians(90)), Rows({c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1})},
        {"T", matrix::Translation(5, 6, 7), Rows({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1})},
    };
    for (const Case& test : cases) EXPECT_TRUE(MatricesNear(test.actual, test.expected, 0.0f)) << test.name;
}

TEST(Matrix, ProductAppliesTheFirstMatrixFirst) {
    const CMatrix move = matrix::Translation(1, 2, 3);
    const CMatrix turn = matrix::RotationZ(matrix::DegreesToRadians(90));
    // (1, 0, 0) moved to (2, 2, 3), then turned a quarter about z to (-2, 2, 3).
    ExpectPoint(matrix::Multiply(move, turn), 1, 0, 0, -2, 2, 3);
    // The other order turns first: (0, 1, 0), then moves to (1, 3, 3).
    ExpectPoint(matrix::Multiply(turn, move), 1, 0, 0, 1, 3, 3);
}

TEST(Matrix, ModelMatricesAreTransposedOnTheWayIn) {
    // A file lists the translation in the last column.
    const float stored[16] = {1, 0, 0, 5, 0, 1, 0, 6, 0, 0, 1, 7, 0, 0, 0, 1};
    // The stored last column (5, 6, 7) ends up in the bottom row, where Translation puts it.
    EXPECT_TRUE(MatricesNear(matrix::FromModelMatrix(stored), matrix::Translation(5, 6, 7), 0.0f));
}

TEST(Matrix, InverseUndoesAGeneralTransform) {
    CMatrix m = matrix::Multiply(matrix::Multiply(matrix::Scaling(2, 0.5f, 3), matrix::RotationX(0.3f)),
                                 matrix::Multiply(matrix::RotationY(-1.1f), matrix::Translation(4, -5, 6)));
    m.m_elements[3] = 0.25f;  // not affine: the full cofactor inverse is needed
    CMatrix inverse;
    ASSERT_TRUE(matrix::Invert(m, &inverse));
    // Both orders of product are checked, each within 1e-5 of identity.
    EXPECT_TRUE(MatricesNear(matrix::Multiply(m, inverse), matrix::Identity(), 1e-5f));
    EXPECT_TRUE(MatricesNear(matrix::Multiply(inverse, m), matrix::Identity(), 1e-5f));
}

TEST(Matrix, SingularOrNonFiniteMatricesHaveNoInverse) {
    const float infinity = std::numeric_limits<float>::infinity();
    CMatrix withInfinity = matrix::Identity();
    withInfinity.m_elements[12] = infinity;
    CMatrix withNan = matrix::Identity();
    withNan.m_elements[5] = std::nanf("");
    // A zero scale, the all-zero matrix, an infinite element and a NaN element each make Invert
    // return false.
    for (const CMatrix& m : {matrix::Scaling(1, 0, 1), CMatrix{}, withInfinity, withNan}) {
        // The output starts as a known translation, so the test can see that a failed Invert
        // writes nothing to it.
        CMatrix untouched = matrix::Translation(9, 9, 9);
        EXPECT_FALSE(matrix::Invert(m, &untouched));
        EXPECT_TRUE(MatricesNear(untouched, matrix::Translation(9, 9, 9), 0.0f));
    }
}

TEST(Matrix, BlendIsElementWise) {
    // Each element is a + t * (b - a): 10 + 0.25 * 10 = 12.5 and 0 + 0.25 * 4 = 1.
    const CMatrix blended = matrix::Blend(matrix::Translation(10, 0, 0), matrix::Translation(20, 4, 0), 0.25f);
    EXPECT_TRUE(MatricesNear(blended, matrix::Translation(12.5f, 1, 0), 0.0f));
    // A NaN weight carries into the result, so IsFinite reports false.
    EXPECT_FALSE(matrix::IsFinite(matrix::Blend(matrix::Identity(), matrix::Identity(), std::nanf(""))));
}

}  // namespace
