/*
 * Computes scales and extents from sizes, ratios and steps, keeping no state between calls. Where
 * limits apply, the direction of the change decides whether the maximum or the minimum is tested.
 */
#include "jobkernels/kernels/Vector.h"

namespace Pelora::Kernels::PELORA_THIS_BUILD {
namespace {

float LargestAxis(Vector3 vector) {
    return MaxNumber(MaxNumber(vector.x, vector.y), vector.z);
}

bool IsLargerOnAnyAxis(Vector3 a, Vector3 b) {
    return Abs(a.x) > Abs(b.x) || Abs(a.y) > Abs(b.y) || Abs(a.z) > Abs(b.z);
}

// A limit replaces the whole scale: clamping single axes would distort the object.
Vector3 StopAtMaximum(Vector3 scale, Vector3 maximum) {
    return IsLargerOnAnyAxis(scale, maximum) ? maximum : scale;
}

Vector3 StopAtMinimum(Vector3 scale, Vector3 minimum) {
    return IsLargerOnAnyAxis(minimum, scale) ? minimum : scale;
}

}  // namespace

void FitScaleToLimit(const Vector3& size, const Vector3& limit, const Vector3& vector, float margin,
                     Vector3& out) {
    // The axis with the largest ratio decides for all: a size of (2, 4, 1) against a limit of (1,
    // 1, 1) without margin divides the vector by 4. A ratio below 1 enlarges it.
    out = vector / LargestAxis(PerAxis(size, limit, [=](float x, float y) { return x / (margin + y); }));
}

float ScaledHalfExtent(const Vector3& a, const Vector3& b, const Vector3& extent, float margin) {
    const Vector3 ratio = DivideWhereDifferent(b, a, 1e-06f);
    // Axes where a and b agree get a ratio of 0, so the unscaled extent is measured too. An extent
    // of (2, 1, 1) with ratios (0, 3, 0) gives 1.5 plus the margin.
    return 0.5f * MaxNumber(LargestAxis(extent), LargestAxis(extent * ratio)) + margin;
}

void TwoPointScale(const Vector3& scale, const Vector3& unchanged, const Vector3& reference,
                   const Vector3& current, Flag clampToLimits, float sensitivity, float deadZone,
                   const Vector3& minimum, const Vector3& maximum, Vector3& out) {
    out = unchanged;
    const float ratio = Length(current) / Length(reference);
    const bool isGrowing = ratio > 1;
    // This also catches a NaN, which two zero lengths produce, and leaves the unchanged scale in
    // place.
    if (!isGrowing && !(ratio < 1)) return;

    // Inverting a shrinking ratio makes both directions symmetrical: with a sensitivity of 1 and a
    // dead zone of 0.1, a ratio of 2 multiplies by 1.9 and a ratio of 0.5 divides by 1.9.
    const float amount = ((isGrowing ? ratio : 1 / ratio) - 1) * sensitivity - deadZone;
    if (amount < 0) return;

    out = scale * (isGrowing ? amount + 1 : 1 / (amount + 1));
    if (IsSet(clampToLimits)) out = isGrowing ? StopAtMaximum(out, maximum) : StopAtMinimum(out, minimum);
}

void StepScaleWithLimits(const Vector3& scale, const Vector3& delta, Flag useLimits, const Vector3& minimum,
                         const Vector3& maximum, float k1, float k2, float k3, Vector3& out) {
    out = scale;
    const float step = k1 * k2 * k3;
    const Vector3 stepped = scale + delta * step;
    if (!IsSet(useLimits)) {
        // Without limits, negative axes stop at 0. With limits, a step of 0 leaves the scale as it
        // was.
        out = PerAxis(stepped, Vector3{}, Max<float>);
    } else if (step > 0) {
        out = StopAtMaximum(stepped, maximum);
    } else if (step < 0) {
        out = StopAtMinimum(stepped, minimum);
    }
}

}  // namespace Pelora::Kernels::PELORA_THIS_BUILD
