// Small 3-vector helpers of the characters' movement rules. Lengths are taken
// in double precision and narrowed, as the movement rules were designed; a
// zero (or non-finite) vector normalises to zero, so no NaN reaches a position.
#pragma once

#include "game/CharacterControls.h"

#include <cmath>

namespace vec {

inline float Dot(const float a[3], const float b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

inline bool IsFinite(float value) { return std::isfinite(value); }

// `minLength` treats a shorter vector as zero: a difference of two nearly
// equal unit vectors is rounding noise, not a direction.
inline void Normalized(const float v[3], float out[3], double minLength = 0.0) {
    double length = std::sqrt(double(v[0]) * v[0] + double(v[1]) * v[1] + double(v[2]) * v[2]);
    if (!(length > minLength) || !std::isfinite(length)) {
        out[0] = out[1] = out[2] = 0.0f;
        return;
    }
    for (int i = 0; i < 3; ++i) out[i] = static_cast<float>(v[i] / length);
}

// H = normalise(cos θ, sin θ, 0) for a heading θ in degrees.
inline void HeadingVector(float degrees, float out[3]) {
    float radians = controls::Radians(degrees);
    float h[3] = {static_cast<float>(std::cos(double(radians))), static_cast<float>(std::sin(double(radians))), 0.0f};
    Normalized(h, out);
}

}  // namespace vec
