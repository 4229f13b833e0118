#pragma once

#include "jobkernels/kernels/Builds.h"

namespace Pelora::Kernels::PELORA_THIS_BUILD {

constexpr float kRadiansPerDegree = 0.017453292f;
constexpr float kDegreesPerRadian = 57.29578f;

inline bool IsSet(Flag flag) {
    return flag & 1;
}

inline float Abs(float x) {
    return __builtin_fabsf(x);
}

inline float Square(float x) {
    return x * x;
}

inline float SquareRoot(float x) {
    return __builtin_sqrtf(x);
}

// With a NaN on either side these two answer b.
template <class Number>
Number Min(Number a, Number b) {
    return a < b ? a : b;
}

template <class Number>
Number Max(Number a, Number b) {
    return a > b ? a : b;
}

// With a NaN on one side these two answer the other.
inline float MinNumber(float a, float b) {
    return __builtin_isnan(b) ? a : Min(a, b);
}

inline float MaxNumber(float a, float b) {
    return __builtin_isnan(b) ? a : Max(a, b);
}

// A NaN gives 0.
inline float Clamp01(float x) {
    return Min(Max(x, 0.0f), 1.0f);
}

// The quotient, held between 0 and 1. Nothing of nothing counts as the whole.
inline float ClampedRatio(float part, float whole) {
    return Max(Min(part / whole, 1.0f), 0.0f);
}

inline float Truncate(float x) {
#ifdef __AVX2__
    return __builtin_truncf(x);
#else
    if (!(Abs(x) < 0x1p23f)) return x;  // it has no fraction
    return __builtin_copysignf(static_cast<float>(static_cast<int32_t>(x)), x);
#endif
}

inline float Floor(float x) {
    const float whole = Truncate(x);
    return whole > x ? whole - 1 : whole;
}

}  // namespace Pelora::Kernels::PELORA_THIS_BUILD
