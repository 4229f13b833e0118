#pragma once

#include "jobkernels/kernels/Vector.h"

namespace Pelora::Kernels::PELORA_THIS_BUILD {

// None of these normalises its arguments.

constexpr Quaternion kIdentityRotation = {0, 0, 0, 1};

// The columns of a rotation matrix.
struct Basis {
    Vector3 right, up, forward;
};

inline Vector3 Rotate(Quaternion rotation, Vector3 vector) {
    const Vector3 t = Cross(Xyz(rotation), vector) * 2;
    return vector + t * rotation.w + Cross(Xyz(rotation), t);
}

inline Quaternion Inverse(Quaternion q) {
    return Quaternion{-q.x, -q.y, -q.z, q.w} / SquaredLength(q);
}

// The Hamilton product: b is applied first.
Quaternion Multiply(Quaternion a, Quaternion b);

float AngleDegrees(Quaternion a, Quaternion b);

// Along the shorter arc; t is not clamped.
Quaternion Slerp(Quaternion a, Quaternion b, float t);

Quaternion QuaternionFromBasis(const Basis& basis);
Basis BasisFromQuaternion(Quaternion q);

}  // namespace Pelora::Kernels::PELORA_THIS_BUILD
