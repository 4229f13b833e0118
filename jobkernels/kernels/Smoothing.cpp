/*
 * Moves positions, rotations and scales part of the way to a target on each call. The stabilizing
 * functions derive the blend factor from the error relative to a threshold, the others from
 * elapsed time or from a speed. Nothing is kept here between calls, so the caller has to feed the
 * results back in.
 */
#include "jobkernels/kernels/Quaternion.h"

namespace Pelora::Kernels::PELORA_THIS_BUILD {
namespace {

// A 90 Hz frame corrects the fraction x of the error; a longer step adds what a second and a third frame
// would have corrected.
float StabilizingCurve(float x, float deltaSeconds) {
    if (x >= 1) return 1;
    if (x <= 0) return 0;
    const float frames = deltaSeconds / 0.011111111f;
    const float q = x - Square(x);
    // With x at 0.5, one frame gives 0.5, two give 0.75, and three or more give 0.8125; half a
    // frame gives 0.25.
    return Clamp01(frames - 2) * Square(q) + (Clamp01(frames) * x + Clamp01(frames - 1) * q);
}

// This pair of overloads lets Smooth treat vectors and rotations alike, while rotations still
// follow the shorter arc.
Vector3 Interpolate(Vector3 from, Vector3 to, float t) {
    return Lerp(from, to, t);
}

Quaternion Interpolate(Quaternion from, Quaternion to, float t) {
    return Slerp(from, to, t);
}

template <class Value>
void Smooth(Value& value, Value target, Flag isSmoothed, float step, float tightening) {
    // The tightening acts on what the first step leaves: from 0 toward 10, with both at 0.5, the
    // value reaches 5 and then 7.5. Neither factor is clamped, so one above 1 overshoots. Without
    // smoothing the target is taken at once.
    value = IsSet(isSmoothed) ? Interpolate(Interpolate(value, target, step), target, tightening) : target;
}

}  // namespace

float StabilizingLerpFactor(float t, float deltaSeconds) {
    return StabilizingCurve(t, deltaSeconds);
}

void StabilizePosition(const Vector3& current, const Vector3& target, float deltaSeconds, float threshold,
                       Vector3& out) {
    // Small errors are corrected weakly, and an error of the threshold or more is removed at once.
    // With a threshold of 0.1, an error of 0.02 shrinks by a fifth in one 90 Hz frame.
    out = Lerp(current, target, StabilizingCurve(Length(target - current) / threshold, deltaSeconds));
}

void StabilizePose(const Vector3& position, const Quaternion& rotation, const Vector3& targetPosition,
                   const Quaternion& targetRotation, float deltaSeconds, float positionThreshold,
                   float thresholdDegrees, Vector3& outPosition, Quaternion& outRotation) {
    StabilizePosition(position, targetPosition, deltaSeconds, positionThreshold, outPosition);
    // AngleDegrees answers 0 for nearly equal rotations, so the rotation then holds still.
    const float error = AngleDegrees(rotation, targetRotation) / thresholdDegrees;
    outRotation = Slerp(rotation, targetRotation, StabilizingCurve(error, deltaSeconds));
}

void StabilizeRotationFromAnchors(const Quaternion& anchorA, const Quaternion& target,
                                  const Quaternion& anchorB, float k1, float thresholdDegreesA,
                                  float thresholdDegreesB, float k2, Quaternion& out) {
    // Errors are compared in units of their own thresholds: 5 degrees of 10 beats 4 degrees of 5,
    // so anchor A wins there although B is closer in degrees.
    const float errorA = AngleDegrees(target, anchorA) / thresholdDegreesA;
    const float errorB = AngleDegrees(target, anchorB) / thresholdDegreesB;
    const bool isNearerB = errorA > errorB;
    // The blend starts from the anchor, not from an earlier result, and k1 * k2 takes the place of
    // the time step. At the threshold or beyond, the target comes back unaltered.
    out =
        Slerp(isNearerB ? anchorB : anchorA, target, StabilizingCurve(isNearerB ? errorB : errorA, k1 * k2));
}

void InterpolatePoseStep(PoseRecord& pose, Vector3& vector, const PoseRecord& targetPose,
                         const Vector3& targetVector, float step, float duration, float& elapsed) {
    // The time is read before it advances, so a call with an elapsed time of 0 moves nothing. Each
    // call starts from the pose already moved, so the motion is not linear in time. As t is not
    // clamped, elapsed should not pass duration.
    const float t = elapsed / duration;
    pose.position = Lerp(pose.position, targetPose.position, t);
    pose.rotation = Slerp(pose.rotation, targetPose.rotation, t);
    vector = Lerp(vector, targetVector, t);
    elapsed += step;
}

void SmoothPoseAndScale(PoseRecord& pose, Vector3& scale, const PoseRecord& targetPose,
                        const Vector3& targetScale, float deltaSeconds, Flag smoothPosition,
                        float positionSpeed, float positionTightening, Flag smoothRotation,
                        float rotationSpeed, float rotationTightening, Flag smoothScale, float scaleSpeed,
                        float scaleTightening) {
    Smooth(pose.position, targetPose.position, smoothPosition, deltaSeconds * positionSpeed,
           positionTightening);
    Smooth(pose.rotation, targetPose.rotation, smoothRotation, deltaSeconds * rotationSpeed,
           rotationTightening);
    Smooth(scale, targetScale, smoothScale, deltaSeconds * scaleSpeed, scaleTightening);
}

}  // namespace Pelora::Kernels::PELORA_THIS_BUILD
