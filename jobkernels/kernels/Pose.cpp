/*
 * Builds rotations from directions, offsets poses and limits moves to permitted axes, in functions
 * that keep no state. Directions become a rotation through LookRotation, which takes them as they
 * are, or through SafeLookRotation, which tests them first.
 */
#include "jobkernels/Elementary.h"
#include "jobkernels/kernels/Quaternion.h"

namespace Pelora::Kernels::PELORA_THIS_BUILD {
namespace {

// Only right is normalised; forward enters the basis with the length it has. The part of up along
// forward drops out of the cross product: forward (0, 0, 1) with up (0, 1, 1) gives right (1, 0,
// 0) and a basis up of (0, 1, 0).
Quaternion LookRotation(Vector3 forward, Vector3 up) {
    const Vector3 right = Normalize(Cross(up, forward));
    return QuaternionFromBasis({right, Cross(forward, right), forward});
}

// Both comparisons fail for a NaN, and a square that underflows or overflows is refused too. A
// length of 1e-18 squares to 1e-36 and is rejected.
bool CanNormalize(Vector3 vector) {
    const float squaredLength = SquaredLength(vector);
    return squaredLength > 1e-35f && squaredLength < 1e+35f;
}

// For vectors of any length; the identity when they span no plane.
Quaternion SafeLookRotation(Vector3 forward, Vector3 up) {
    // Normalised before the tests, but used only if they pass. The cross product of unit vectors
    // has the sine of their angle as its length, so the parallel test does not depend on the input
    // lengths.
    const Vector3 unitForward = Normalize(forward);
    const Vector3 unitUp = Normalize(up);
    const bool spansPlane =
        CanNormalize(forward) && CanNormalize(up) && CanNormalize(Cross(unitUp, unitForward));
    return spansPlane ? LookRotation(unitForward, unitUp) : kIdentityRotation;
}

struct PermittedAxes {
    bool x, y, z;
};

Vector3 KeepLocalAxes(Vector3 move, Quaternion rotation, PermittedAxes permitted) {
    const auto along = [&](Vector3 localAxis, bool isPermitted) {
        const Vector3 axis = Rotate(rotation, localAxis);
        return isPermitted ? axis * Dot(move, axis) : Vector3{};
    };
    return along({1, 0, 0}, permitted.x) + along({0, 1, 0}, permitted.y) + along({0, 0, 1}, permitted.z);
}

Vector3 ConstrainMove(Vector3 move, Quaternion rotation, AxisSpace space, PermittedAxes permitted) {
    switch (space) {
    case AxisSpace::Local: return KeepLocalAxes(move, rotation, permitted);
    case AxisSpace::LocalWithWorldVertical: {
        // A free move over the ground stays on it, even where the vertical is permitted.
        if (permitted.x && permitted.z) return {move.x, 0, move.z};
        const Vector3 local = KeepLocalAxes(move, rotation, permitted);
        // The height is taken from the move itself, since projection onto tilted local axes would
        // change it.
        return {local.x, permitted.y ? move.y : 0, local.z};
    }
    case AxisSpace::World:
        return {permitted.x ? move.x : 0, permitted.y ? move.y : 0, permitted.z ? move.z : 0};
    }
    // A space outside the cases above gives no move, which leaves the target at the pose's own
    // position.
    return {};
}

}  // namespace

void QuaternionAngleDegrees(const Quaternion& a, const Quaternion& b, float& out) {
    out = AngleDegrees(a, b);
}

void LookRotationOnPlane(const Vector3& forward, const Vector3& up, Quaternion& out) {
    Vector3 projected;
    ProjectOnPlane(forward, up, projected);
    out = LookRotation(projected, up);
}

// Keeps forward and replaces up, whereas LookRotationOnPlane keeps up and replaces forward.
void OrthogonalLookRotation(const Vector3& forward, const Vector3& up, Quaternion& out) {
    Vector3 orthogonalUp;
    OrthogonalUpVector(forward, up, orthogonalUp);
    out = LookRotation(forward, orthogonalUp);
}

void AimRotationAndDistanceScale(const Vector3& origin, const Vector3& anchor, const Vector3& direction,
                                 const Vector3& up, const Vector3& point, float distanceFactor,
                                 float baseScale, Quaternion& outRotation, float& outLogScale,
                                 float& outScale) {
    const float distance = Length(point - origin);
    outRotation = SafeLookRotation(origin + direction * distance - anchor, up);
    // The lower bound of 1 keeps the logarithm from going negative, so the result is at least 1. A
    // distance of 10 with a factor of 0.5 gives 1 + ln 5 = 2.61. The cap of 3, reached at a
    // product of about 7.39, applies to outScale only.
    outLogScale = 1 + NaturalLogarithm(Max(distance * distanceFactor, 1.0f));
    outScale = Min(outLogScale, 3.0f) * baseScale;
}

void OffsetPoseByRotationDelta(const Vector3& basePosition, const Quaternion& rotation, const Vector3& offset,
                               const Quaternion& reference, const Quaternion& current, Vector3& outPosition,
                               Quaternion& outRotation) {
    outPosition = basePosition + Rotate(rotation, offset);
    // Undoes the turn from reference to current; when the two are equal, rotation comes out
    // unchanged.
    outRotation = Multiply(rotation, Inverse(Multiply(Inverse(reference), current)));
}

void ComputeAttachedPosition(const Vector3& base, const Quaternion& rotationA, const Quaternion& rotationB,
                             const Vector3& local, Flag rotateLocal, const Vector3& scaleA,
                             const Vector3& scaleB, const Vector3& offset, Vector3& out) {
    // When rotateLocal is set and both rotations and scales match, this cancels the last term
    // below, leaving base plus the rotated offset.
    const Vector3 attachment = IsSet(rotateLocal) ? Rotate(rotationA, local * scaleA) : local * scaleA;
    out = base + attachment + (Rotate(rotationA, offset) - Rotate(rotationB, local * scaleB));
}

void ConstrainToPermittedAxes(const Vector3& target, const PoseRecord& pose, AxisSpace space, Flag allowX,
                              Flag allowY, Flag allowZ, Vector3& out) {
    const PermittedAxes permitted = {IsSet(allowX), IsSet(allowY), IsSet(allowZ)};
    // Only the move is constrained, so a forbidden world axis keeps the pose's coordinate: from
    // (1, 2, 3) toward (5, 6, 7) with X alone gives (5, 2, 3).
    out = pose.position + ConstrainMove(target - pose.position, pose.rotation, space, permitted);
}

}  // namespace Pelora::Kernels::PELORA_THIS_BUILD
