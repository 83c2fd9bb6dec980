// Matrix: the 4 x 4 single-precision matrices of render and game code.
//
// Convention (shared by posing, colliders and the camera): row vectors. A
// point is a row vector multiplied on the left, v' = v x M, so the translation
// sits in the fourth row (elements 12, 13, 14), and Multiply(A, B) = A x B is
// the transform that applies A first, then B. Elements are stored row by row:
// element (row r, column c) is m_elements[r * 4 + c].
//
// Matrices that model files list (joint, inverse bind, pose and bind-shape
// matrices of CModelData) use the opposite convention and are transposed when
// the render side takes them over (FromModelMatrix).
//
// Angles are given in degrees in game code and converted with DegreesToRadians,
// which uses the engine's constant 3.14159 (not full-precision pi) so that
// poses, colliders and camera agree with the stored content to the last bit.
//
// Plain value functions; no state, safe on any thread.
#pragma once

#include <cstdint>
#include <cstring>

namespace matrix {

// The engine's value of pi: degrees / 360 x 2 x ENGINE_PI gives radians.
constexpr float ENGINE_PI = 3.14159f;

float DegreesToRadians(float degrees);

}  // namespace matrix

struct CMatrix {
    float m_elements[16];
};
static_assert(sizeof(CMatrix) == 16 * sizeof(float), "CMatrix is 16 packed floats");

namespace matrix {

inline CMatrix Identity();
// A model file's matrix (16 floats in file order), transposed into row-vector form.
CMatrix FromModelMatrix(const float elements[16]);
CMatrix Transpose(const CMatrix& m);
// first x second: applies `first`, then `second`.
inline CMatrix Multiply(const CMatrix& first, const CMatrix& second);
// The general inverse (cofactors divided by the determinant). False, with
// *inverse untouched, when m is singular or the result would not be finite.
bool Invert(const CMatrix& m, CMatrix* inverse);
// Element-wise from + (to - from) x f: the cross-fade and key interpolation.
inline CMatrix Blend(const CMatrix& from, const CMatrix& to, float f);
inline bool IsFinite(const CMatrix& m);
// out = in x m for a four-component row vector (w = 1 for points, 0 for directions).
void TransformRow(const float in[4], const CMatrix& m, float out[4]);

// The elementary transforms of a world matrix S x Rx x Ry x Rz x T.
CMatrix Scaling(float x, float y, float z);
CMatrix RotationX(float radians);
CMatrix RotationY(float radians);
CMatrix RotationZ(float radians);
CMatrix Translation(float x, float y, float z);

// The operations posing runs per bone and per update are defined here so
// that the compiler can inline and vectorise them.

inline CMatrix Identity() {
    CMatrix m{};
    m.m_elements[0] = m.m_elements[5] = m.m_elements[10] = m.m_elements[15] = 1.0f;
    return m;
}

inline CMatrix Multiply(const CMatrix& first, const CMatrix& second) {
    const float* a = first.m_elements;
    const float* b = second.m_elements;
    CMatrix product;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            product.m_elements[r * 4 + c] =
                a[r * 4 + 0] * b[0 * 4 + c] + a[r * 4 + 1] * b[1 * 4 + c] + a[r * 4 + 2] * b[2 * 4 + c] + a[r * 4 + 3] * b[3 * 4 + c];
    return product;
}

inline CMatrix Blend(const CMatrix& from, const CMatrix& to, float f) {
    CMatrix blended;
    for (int i = 0; i < 16; ++i) blended.m_elements[i] = from.m_elements[i] + (to.m_elements[i] - from.m_elements[i]) * f;
    return blended;
}

// A float is infinite or NaN exactly when its exponent bits are all ones;
// testing the bits keeps the check free of branches.
inline bool IsFinite(const CMatrix& m) {
    uint32_t nonFinite = 0;
    for (float element : m.m_elements) {
        uint32_t bits;
        std::memcpy(&bits, &element, sizeof bits);
        nonFinite |= (bits & 0x7f800000u) == 0x7f800000u;
    }
    return nonFinite == 0;
}

}  // namespace matrix
