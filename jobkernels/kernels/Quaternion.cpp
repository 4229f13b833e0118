#include "jobkernels/kernels/Quaternion.h"

#include "jobkernels/Elementary.h"

namespace Pelora::Kernels::PELORA_THIS_BUILD {
namespace {

// The arguments are on the same half of the sphere.
Quaternion Nlerp(Quaternion a, Quaternion b, float t) {
    return Normalize(Lerp(a, b, t));
}

}  // namespace

Quaternion Multiply(Quaternion a, Quaternion b) {
    return Extend(Xyz(b) * a.w + Xyz(a) * b.w + Cross(Xyz(a), Xyz(b)), a.w * b.w - Dot(Xyz(a), Xyz(b)));
}

float AngleDegrees(Quaternion a, Quaternion b) {
    const float cosine = Min(Abs(Dot(a, b)), 1.0f);
    return cosine > 0.999999f ? 0 : 2 * ArcCosine(cosine) * kDegreesPerRadian;
}

Quaternion Slerp(Quaternion a, Quaternion b, float t) {
    float cosine = Dot(a, b);
    if (cosine < 0) {
        b = b * -1;
        cosine = -cosine;
    }
    // Between close rotations the ratio of the sines is ill-conditioned.
    if (!(cosine < 0.9995f)) return Nlerp(a, b, t);

    const float angle = ArcCosine(cosine);
    const float inverseSine = 1 / SquareRoot(1 - Square(cosine));
    return a * (Sine(angle * (1 - t)) * inverseSine) + b * (Sine(angle * t) * inverseSine);
}

// Each branch gives the quaternion times one of its own components, one that is sure to be large.
Quaternion QuaternionFromBasis(const Basis& basis) {
    const auto& [u, v, w] = basis;
    const float trace = 1 + Abs(u.x);
    if (__builtin_signbit(u.x)) {
        const float t = v.y - w.z;
        return Normalize(__builtin_signbit(t) ? Quaternion{w.x + u.z, v.z + w.y, trace - t, u.y - v.x}
                                              : Quaternion{u.y + v.x, trace + t, v.z + w.y, w.x - u.z});
    }
    const float t = v.y + w.z;
    return Normalize(__builtin_signbit(t) ? Quaternion{trace - t, u.y + v.x, w.x + u.z, v.z - w.y}
                                          : Quaternion{v.z - w.y, w.x - u.z, u.y - v.x, trace + t});
}

Basis BasisFromQuaternion(Quaternion q) {
    const auto [x, y, z, w] = q;
    return {{1 - 2 * (y * y + z * z), 2 * (x * y + w * z), 2 * (x * z - w * y)},
            {2 * (x * y - w * z), 1 - 2 * (x * x + z * z), 2 * (y * z + w * x)},
            {2 * (x * z + w * y), 2 * (y * z - w * x), 1 - 2 * (x * x + y * y)}};
}

}  // namespace Pelora::Kernels::PELORA_THIS_BUILD
