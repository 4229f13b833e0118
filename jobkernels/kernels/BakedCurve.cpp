#include "jobkernels/kernels/BakedCurve.h"

#include "jobkernels/kernels/Vector.h"

namespace Pelora::Kernels::PELORA_THIS_BUILD {
namespace {

// Exact: wider arithmetic would give the same.
float Fraction(float x) {
    return x - Truncate(x);
}

float PingPong(float x) {
    const float phase = Max(Min(x - 2 * Floor(0.5f * x), 2.0f), 0.0f);
    return 1 - Abs(phase - 1);
}

float Interpolate(ArrayView<const float> samples, float x) {
    const int64_t last = samples.length - 1;
    const float position = x * static_cast<float>(last);
    // Neither a NaN nor the rounding of a very long curve's length may lead outside the samples.
    const int64_t index = Min(static_cast<int64_t>(Max(position, 0.0f)), last);
    return Lerp(samples[index], samples[Min(index + 1, last)], Fraction(position));
}

}  // namespace

float SampleBakedCurve(const BakedCurve& curve, float x) {
    const ArrayView<const float> samples = curve.samples;
    if (samples.length == 1) return samples[0];

    const bool isBefore = x < 0;
    if (!isBefore && !(x > 1)) return Interpolate(samples, x);
    switch (isBefore ? curve.preWrap : curve.postWrap) {
    case WrapMode::Loop: return Interpolate(samples, isBefore ? 1 - Fraction(-x) : Fraction(x));
    case WrapMode::PingPong: return Interpolate(samples, PingPong(x));
    default: return samples[isBefore ? 0 : samples.length - 1];
    }
}

}  // namespace Pelora::Kernels::PELORA_THIS_BUILD
