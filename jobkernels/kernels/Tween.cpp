/*
 * Moves an animated value by one step: the baked curve places a goal between origin and target,
 * and the current value then moves toward that goal by the blend factor. Colours are mixed with a
 * base colour between these two stages. The jobs write their result to the first output element
 * and leave the record itself alone.
 */
#include "jobkernels/kernels/BakedCurve.h"
#include "jobkernels/kernels/Vector.h"

namespace Pelora::Kernels::PELORA_THIS_BUILD {
namespace {

// This is the square of 0.0005, to be compared with squared lengths without a root.
constexpr float kSquaredSnapDistance = 2.5000003e-07f;
static_assert(__builtin_bit_cast(uint32_t, kSquaredSnapDistance) == 0x348637BE);

// Snaps to the end when it is close, so that an animation comes to rest exactly there.
template <class Value>
Value LerpOrSnap(Value from, Value to, float t) {
    // The test looks at the gap between the ends, not at t, so even a t of 0 gives the end when
    // the two are close.
    return SquaredLength(to - from) < kSquaredSnapDistance ? to : Lerp(from, to, t);
}

template <class Value>
Value EvaluateCurve(const TweenRecord<Value>& tween) {
    // Progress counts in steps of 1/255: 51 samples the curve at 0.2 and 255 at 1.
    const float factor = SampleBakedCurve(tween.curve, static_cast<float>(tween.progress) / 255);
    return LerpOrSnap(tween.origin, tween.target, factor);
}

template <class Value>
void MoveToward(const TweenRecord<Value>& tween, Value value) {
    tween.output[0] = LerpOrSnap(tween.current, value, tween.blend);
}

Vector4 BlendWithBase(const ColorTweenRecord& job, Vector4 color) {
    switch (job.mode) {
    case ColorBlendMode::Add: return job.tween.base + color * job.amount;
    case ColorBlendMode::Interpolate: return LerpOrSnap(job.tween.base, color, job.amount);
    default: return color;
    }
}

}  // namespace

void TweenFloat(const TweenRecord<float>& job) {
    MoveToward(job, EvaluateCurve(job));
}

void TweenFloat2(const TweenRecord<Vector2>& job) {
    MoveToward(job, EvaluateCurve(job));
}

void TweenFloat3(const TweenRecord<Vector3>& job) {
    MoveToward(job, EvaluateCurve(job));
}

void TweenFloat4(const TweenRecord<Vector4>& job) {
    MoveToward(job, EvaluateCurve(job));
}

void TweenColor(const ColorTweenRecord& job) {
    MoveToward(job.tween, BlendWithBase(job, EvaluateCurve(job.tween)));
}

}  // namespace Pelora::Kernels::PELORA_THIS_BUILD
