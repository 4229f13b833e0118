/*
 * Checks the rotation, pose and smoothing kernels against results worked out by hand or with
 * helpers such as Rotated, Turn and Across. A kernel called through KERNEL returns a value or
 * writes into variables handed to it, and the test compares these within a tolerance. The
 * smoothing tests build their rotations with Tilt: about one shared axis a rotation is just an
 * angle, so the expected values can be traced as plain numbers.
 */
#include "tests/kernels/Geometry.h"
#include "tests/kernels/KernelLibrary.h"

namespace Pelora::Testing {
namespace {

using namespace Kernels;

constexpr float kFrameSeconds = 1 / 90.f;

const Point kRight(1, 0, 0), kUp(0, 1, 0), kForward(0, 0, 1);

// Turns about one oblique axis, whose angles simply add.
Quaternion Tilt(double degrees) {
    return Turn({1, 2, 3}, degrees);
}

// Two directions at right angles fix a rotation, so this needs no expected quaternion and accepts
// either sign of one.
void ExpectLooks(Quaternion rotation, Point forward, Point up) {
    EXPECT_TRUE(Near<Vector3>(Rotated(rotation, kForward), forward, 1e-4f));
    EXPECT_TRUE(Near<Vector3>(Rotated(rotation, kUp), up, 1e-4f));
}

TEST(RotationKernels, LookRotationsLookThatWay) {
    Random random;
    for (int round = 0; round < 200; ++round) {
        const Point forward = random.Direction(), up = random.InCube(3), anchor = random.InCube(3);
        const Point across = Across(forward, up);
        Quaternion out;
        KERNEL(OrthogonalLookRotation)(forward, up, out);
        ExpectLooks(out, forward, across);
        // The forward direction is tipped out of the plane and the normal is doubled, yet the
        // expected axes stay the same: the kernel has to project the one and must not depend on
        // the length of the other.
        KERNEL(LookRotationOnPlane)(forward + across * 0.7, across * 2, out);
        ExpectLooks(out, forward, across);

        // The hint point lies 5 from the origin, and the kernel adds that distance times kRight to
        // origin - anchor. Taking kRight * 5 away here leaves forward * 3 as the direction to look
        // in.
        const Point origin = anchor + forward * 3 - kRight * 5;
        float unused = 0;
        KERNEL(AimRotationAndDistanceScale)(origin, anchor, kRight, up, origin + kUp * 5, 1, 1, out, unused,
                                            unused);
        ExpectLooks(out, forward, across);
    }
}

TEST(RotationKernels, AimingAlongUpGivesTheIdentityAndStillScales) {
    // The distance is 4, so the second factor gives a product of e^1.5: its logarithm plus 1 is
    // 2.5, and twice that is 5. The third reaches a log scale of 4, but the scale stops at 6
    // instead of 8. In the first the product is 0.4, whose logarithm is negative, and the log
    // scale stays at 1.
    for (const auto [factor, logScale, scale] :
         {Vector3{0.1f, 1, 2}, {std::exp(1.5f) / 4, 2.5f, 5}, {std::exp(3.f) / 4, 4, 6}}) {
        Quaternion rotation;
        Vector2 scales;
        KERNEL(AimRotationAndDistanceScale)({}, {}, kUp, kUp, {4, 0, 0}, factor, 2, rotation, scales.x,
                                            scales.y);
        EXPECT_TRUE(Near(rotation, {0, 0, 0, 1}));
        EXPECT_TRUE(Near(scales, {logScale, scale}));
    }
}

TEST(RotationKernels, AnglesTakeTheShorterWay) {
    // A turn of 300 degrees is 60 the other way round, and 360 is no turn at all. The last case
    // must give 0 rather than 0.1, as the tolerance is far smaller: rotations this close count as
    // equal. Starting out at -1 reveals a kernel that writes nothing.
    for (const auto [turn, angle] : {Vector2{90, 90}, {-170, 170}, {300, 60}, {360, 0}, {0.1f, 0}}) {
        float out = -1;
        KERNEL(QuaternionAngleDegrees)(Tilt(20), Tilt(20 + turn), out);
        EXPECT_NEAR(out, angle, 1e-3f);
    }
}

TEST(RotationKernels, OffsetsFollowTheirRotations) {
    Random random;
    const Quaternion a = random.Rotation(), reference = random.Rotation(), current = random.Rotation();
    const Point base(1, 2, 3), offset(-2, 1, 0.5);
    Vector3 position;
    Quaternion rotation;
    const Quaternion doubled = {2 * current.x, 2 * current.y, 2 * current.z, 2 * current.w};
    // The position follows from base, a and offset alone. The rotation is a times the inverse of
    // doubled times reference, and the doubled length shows whether the kernel takes a true
    // inverse or only flips signs.
    KERNEL(OffsetPoseByRotationDelta)(base, a, offset, reference, doubled, position, rotation);
    EXPECT_TRUE(Near(position, base + Rotated(a, offset)));
    const Quaternion undoCurrent = {-current.x, -current.y, -current.z, current.w};
    // The inverse of a quaternion of length 2 has length 1/2, which scales a vector by 1/4.
    EXPECT_TRUE(Near<Vector3>(Rotated(rotation, offset) * 4,
                              Rotated(a, Rotated(undoCurrent, Rotated(reference, offset)))));

    // Both are products with the scale {1, 2, 3}: {2, 3, 4} gives (2, 6, 12), and {-1, 0.5, 1}
    // gives (-1, 1, 3).
    const Point scaledA(2, 6, 12), scaledB(-1, 1, 3);
    for (const Flag rotateLocal : {0, 1}) {
        KERNEL(ComputeAttachedPosition)(base, a, current, {1, 2, 3}, rotateLocal, {2, 3, 4}, {-1, 0.5f, 1},
                                        offset, position);
        EXPECT_TRUE(Near(position, base + (rotateLocal ? Rotated(a, scaledA) : scaledA) + Rotated(a, offset) -
                                       Rotated(current, scaledB)));
    }
}

TEST(RotationKernels, MovesKeepToThePermittedAxes) {
    using enum AxisSpace;
    const PoseRecord pose = {{10, 20, 30}, Turn({1, 1, 1}, 120)};  // local x, y, z lie along y, z, x
    const struct {
        AxisSpace space;
        Flag x, y, z;
        Point move;
    } cases[] = {
        {Local, 1, 0, 0, {0, 2, 0}},
        {Local, 2, 1, 1, {1, 0, 3}},
        {LocalWithWorldVertical, 1, 1, 1, {1, 0, 3}},
        {LocalWithWorldVertical, 1, 0, 0, {0, 0, 0}},
        {LocalWithWorldVertical, 0, 1, 0, {0, 2, 3}},
        {LocalWithWorldVertical, 0, 0, 1, {1, 0, 0}},
        {World, 1, 0, 0, {1, 0, 0}},
        {World, 0, 1, 1, {0, 2, 3}},
        {AxisSpace{3}, 1, 1, 1, {0, 0, 0}},
    };
    // The target lies (1, 2, 3) from the pose, so each expected move shows which parts of that
    // survive. Local x lies along world y, hence (0, 2, 0) in the first case. The flag 2 in the
    // second counts as off, because only the lowest bit is read. An unknown space permits no move.
    for (const auto& c : cases) {
        Vector3 out;
        KERNEL(ConstrainToPermittedAxes)({11, 22, 33}, pose, c.space, c.x, c.y, c.z, out);
        EXPECT_TRUE(Near(out, c.move + pose.position)) << &c - cases;
    }
}

TEST(SmoothingKernels, TheStabilizingCurveGrowsWithTheStep) {
    // A whole frame closes the share given by the error, and a part of a frame closes that part of
    // it: 0.2 over 1.5 frames leaves 0.8 * 0.9 = 0.72, so the factor is 0.28. Time counts up to
    // 2.5 frames, which is why 3 and 9 agree: 1 - 0.5 * 0.5 * 0.75 = 0.8125.
    for (const auto [error, frames, factor] : {Vector3{0.5f, 0.5f, 0.25f},
                                               {0.5f, 1, 0.5f},
                                               {0.2f, 1.5f, 0.28f},
                                               {0.5f, 3, 0.8125f},
                                               {0.5f, 9, 0.8125f},
                                               {1, 0, 1},
                                               {-1, 3, 0}}) {
        EXPECT_NEAR(KERNEL(StabilizingLerpFactor)(error, frames * kFrameSeconds), factor, 1e-6f);
    }
}

TEST(SmoothingKernels, StabilizersCorrectByTheRelativeError) {
    PoseRecord out;
    // The distance of 4 is a quarter of 16, so one frame moves a quarter of the way, from 1 to 2.
    // Below, 4 of 8 moves half the way, and 40 of 160 degrees turns by 10.
    KERNEL(StabilizePosition)({1, 1, 1}, {1, 5, 1}, kFrameSeconds, 16, out.position);
    EXPECT_TRUE(Near(out.position, {1, 2, 1}));
    KERNEL(StabilizePose)({1, 1, 1}, Tilt(10), {1, 5, 1}, Tilt(50), kFrameSeconds, 8, 160, out.position,
                          out.rotation);
    EXPECT_TRUE(Near(out, {{1, 3, 1}, Tilt(20)}));

    // The anchors lie 40 degrees to either side of the target.
    for (const auto [thresholdA, thresholdB, angle] : {Vector3{160, 80, -30}, {80, 160, 30}, {80, 80, -20}}) {
        // Four frames times 0.25 count as one. The anchor with the smaller error relative to its
        // threshold is the start: 40 / 160 beats 40 / 80, so the first case turns from -40 by a
        // quarter of 40 to -30. On a tie the first anchor wins.
        KERNEL(StabilizeRotationFromAnchors)(Tilt(-40), Tilt(0), Tilt(40), 4 * kFrameSeconds, thresholdA,
                                             thresholdB, 0.25f, out.rotation);
        EXPECT_TRUE(Near(out.rotation, Tilt(angle)));
    }
}

TEST(SmoothingKernels, APoseStepTurnsEvenlyAlongTheShorterArc) {
    // The step covers a quarter of the way for position, rotation and vector alike. A target of
    // 280 degrees is -80 by the shorter arc, which gives -20.
    for (const auto [target, reached] : {Vector2{120, 30}, {280, -20}, {2, 0.5f}, {358, -0.5f}, {0, 0}}) {
        PoseRecord pose = {{1, 2, 3}, Tilt(0)};
        Vector3 vector = {0, 0, 4};
        float elapsed = 0.5f;
        KERNEL(InterpolatePoseStep)(pose, vector, {{5, 2, -1}, Tilt(target)}, {8, 0, 0}, 0.125f, 2, elapsed);
        EXPECT_TRUE(Near(pose, {{2, 2, 2}, Tilt(reached)}));
        EXPECT_TRUE(Near(vector, {2, 0, 3}));
        EXPECT_EQ(elapsed, 0.625f);
    }
}

TEST(SmoothingKernels, AllFourteenArgumentsReachTheKernel) {
    for (const int jumping : {0, 1, 2}) {
        PoseRecord pose = {{}, Tilt(0)};
        Vector3 scale = {};
        // Each group of flag, rate and share has its own numbers, so swapped arguments change a
        // result. With a step of 0.1 the position keeps (1 - 0.1) * (1 - 0.5) = 0.45 of its
        // distance and reaches 55; likewise the rotation reaches 40 and the scale 37. The part
        // picked by jumping goes straight to its target.
        KERNEL(SmoothPoseAndScale)(pose, scale, {{100, 0, 0}, Tilt(100)}, {0, 0, 100}, 0.1f,
                                   jumping == 0 ? 2 : 3, 1, 0.5f, jumping != 1, 2, 0.25f, jumping != 2, 3,
                                   0.1f);
        EXPECT_TRUE(Near(pose.position, {jumping == 0 ? 100.f : 55, 0, 0}, 1e-4f));
        EXPECT_TRUE(Near(pose.rotation, Tilt(jumping == 1 ? 100 : 40)));
        EXPECT_TRUE(Near(scale, {0, 0, jumping == 2 ? 100.f : 37}, 1e-4f));
    }
}

}  // namespace
}  // namespace Pelora::Testing
