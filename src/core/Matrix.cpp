#include "core/Matrix.h"

#include <cmath>

namespace matrix {

float DegreesToRadians(float degrees) { return degrees / 360.0f * 2.0f * ENGINE_PI; }

CMatrix FromModelMatrix(const float elements[16]) {
    CMatrix m;
    for (int i = 0; i < 16; ++i) m.m_elements[i] = elements[i];
    return Transpose(m);
}

CMatrix Transpose(const CMatrix& m) {
    CMatrix t;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) t.m_elements[c * 4 + r] = m.m_elements[r * 4 + c];
    return t;
}

// The determinant of the 3 x 3 matrix left when one row and one column of m
// are struck out.
static float Minor(const float* m, int skipRow, int skipColumn) {
    float e[9];
    int k = 0;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (r != skipRow && c != skipColumn) e[k++] = m[r * 4 + c];
    return e[0] * (e[4] * e[8] - e[5] * e[7]) - e[1] * (e[3] * e[8] - e[5] * e[6]) + e[2] * (e[3] * e[7] - e[4] * e[6]);
}

bool Invert(const CMatrix& matrix, CMatrix* inverse) {
    const float* m = matrix.m_elements;
    // The adjugate: the cofactor of (r, c) goes to (c, r).
    float adjugate[16];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) adjugate[c * 4 + r] = ((r + c) % 2 == 0 ? 1.0f : -1.0f) * Minor(m, r, c);
    // Expanded along the first row, whose cofactors are the adjugate's first column.
    const float determinant = m[0] * adjugate[0] + m[1] * adjugate[4] + m[2] * adjugate[8] + m[3] * adjugate[12];
    if (determinant == 0.0f || !std::isfinite(determinant)) return false;
    CMatrix result;
    for (int i = 0; i < 16; ++i) result.m_elements[i] = adjugate[i] / determinant;
    if (!IsFinite(result)) return false;
    *inverse = result;
    return true;
}

void TransformRow(const float in[4], const CMatrix& m, float out[4]) {
    float result[4];
    for (int c = 0; c < 4; ++c)
        result[c] = in[0] * m.m_elements[c] + in[1] * m.m_elements[4 + c] + in[2] * m.m_elements[8 + c] + in[3] * m.m_elements[12 + c];
    for (int c = 0; c < 4; ++c) out[c] = result[c];
}

CMatrix Scaling(float x, float y, float z) {
    CMatrix m = Identity();
    m.m_elements[0] = x;
    m.m_elements[5] = y;
    m.m_elements[10] = z;
    return m;
}

// A turn in the plane of two axes: row `from` gains (c, s) and row `to`
// (-s, c) in the columns of those axes, as the elementary rotations are written.
static CMatrix PlaneRotation(int from, int to, float radians) {
    const float c = std::cos(radians), s = std::sin(radians);
    CMatrix m = Identity();
    m.m_elements[from * 4 + from] = c;
    m.m_elements[from * 4 + to] = s;
    m.m_elements[to * 4 + from] = -s;
    m.m_elements[to * 4 + to] = c;
    return m;
}

CMatrix RotationX(float radians) { return PlaneRotation(1, 2, radians); }
CMatrix RotationY(float radians) { return PlaneRotation(2, 0, radians); }
CMatrix RotationZ(float radians) { return PlaneRotation(0, 1, radians); }

CMatrix Translation(float x, float y, float z) {
    CMatrix m = Identity();
    m.m_elements[12] = x;
    m.m_elements[13] = y;
    m.m_elements[14] = z;
    return m;
}

}  // namespace matrix
