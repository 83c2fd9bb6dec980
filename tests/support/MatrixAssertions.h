// MatricesNear: compares two matrices element by element in a GoogleTest
// assertion, naming the first element that differs.
#pragma once

#include "core/Matrix.h"

#include <gtest/gtest.h>

namespace render_test {

inline ::testing::AssertionResult MatricesNear(const CMatrix& actual, const CMatrix& expected, float tolerance = 1e-4f) {
    for (int i = 0; i < 16; ++i) {
        float difference = actual.m_elements[i] - expected.m_elements[i];
        if (!(difference <= tolerance && difference >= -tolerance))
            return ::testing::AssertionFailure() << "element " << i << " is " << actual.m_elements[i] << ", expected "
                                                 << expected.m_elements[i];
    }
    return ::testing::AssertionSuccess();
}

}  // namespace render_test
