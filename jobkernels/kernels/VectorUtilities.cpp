/*
 * Works out projections, distances, tolerance tests and falloff factors on three-component
 * vectors. The functions keep no state: the tests return a bool, the others write through
 * reference parameters. Both falloff functions feed one clamped ramp and differ in how they get
 * its progress.
 */
#include "jobkernels/kernels/Vector.h"

namespace Pelora::Kernels::PELORA_THIS_BUILD {
namespace {

// Falls from high as progress grows, with low applied last as the floor. With low 0.2 and high 2,
// progress 0.25 gives 1.5, and 0.95 gives 0.1, raised to 0.2.
float Falloff(float progress, float low, float high) {
    return MaxNumber(MinNumber((1 - progress) * high, high), low);
}

}  // namespace

void ProjectOnPlane(const Vector3& vector, const Vector3& normal, Vector3& out) {
    const float squaredLength = SquaredLength(normal);
    // Dividing by the squared length lets the normal have another length than one: (1, 2, 3)
    // against (0, 2, 0) gives (1, 0, 3). A normal near zero leaves the vector unchanged.
    out = squaredLength < 1.1920929e-07f ? vector : vector - normal * Dot(vector, normal) / squaredLength;
}

void OrthogonalUpVector(const Vector3& forward, const Vector3& up, Vector3& out) {
    out = Cross(Cross(forward, up), forward);
}

void ScalePerAxis(const Vector3& a, const Vector3& b, Vector3& out) {
    out = a * b;
}

void SafeDividePerAxis(const Vector3& a, const Vector3& b, Vector3& out, float tolerance) {
    out = DivideWhereDifferent(a, b, tolerance);
}

bool ApproximatelyEqualPerAxis(const Vector3& a, const Vector3& b, float tolerance) {
    return Abs(a.x - b.x) < tolerance && Abs(a.y - b.y) < tolerance && Abs(a.z - b.z) < tolerance;
}

bool WithinDistance(const Vector3& a, const Vector3& b, float radius) {
    return SquaredLength(a - b) < Square(radius);
}

void DirectionAndDistance(const Vector3& from, const Vector3& to, Vector3& outDirection,
                          float& outSquaredDistance, float& outDistance) {
    const Vector3 offset = to - from;
    outSquaredDistance = SquaredLength(offset);
    outDistance = SquareRoot(outSquaredDistance);
    outDirection = offset / outDistance;
}

void DistanceFromLine(const Vector3& linePoint, const Vector3& point, const Vector3& lineDirection,
                      float& out) {
    const Vector3 offset = point - linePoint;
    // Holds for a unit direction: offset (3, 4, 0) along (1, 0, 0) leaves (0, 4, 0), so 4.
    out = Length(offset - lineDirection * Dot(offset, lineDirection));
}

void ClampedCastRadius(float factor, float length, float radius, const Vector3& direction, Vector3& outVector,
                       float& outOffset, float& outRadius) {
    constexpr float kSmallestRadius = 0.12499999f;  // one unit in the last place below an eighth
    outRadius = Max(Min(length, radius), kSmallestRadius);
    outOffset = (outRadius + length) * factor;
    outVector = direction * (length - outOffset);
}

void DistanceFalloff(const Vector3& a, const Vector3& b, float range, float scale, float low, float high,
                     float& out) {
    // The range divides a squared distance, so it is in squared units: distance 3 with range 36
    // gives progress 0.25.
    out = Falloff(Clamp01(SquaredLength(b - a) / range), low, high) * scale;
}

void RatioFalloff(float scale, float x, float y, float low, float high, float& out) {
    out = Falloff(ClampedRatio(x, y), low, high) * scale;
}

bool ExceedsBlendedDistance(const Vector3& a, const Vector3& b, float nearLimit, float farLimit, float x,
                            float y) {
    return SquaredLength(b - a) > Square(Lerp(nearLimit, farLimit, ClampedRatio(x, y)));
}

}  // namespace Pelora::Kernels::PELORA_THIS_BUILD
