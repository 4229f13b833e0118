/*
 * Checks the vector, falloff, trajectory and scaling kernels on small inputs whose results can be
 * worked out by hand. Tables hold the ordinary case beside those on a bound, with a zero divisor
 * or with a NaN, and a loop runs the kernel on each row. Exact comparison is used where the
 * arithmetic comes out even, and Near elsewhere. The Bezier and throw tests instead compare with a
 * second way of reaching the same point.
 */
#include "tests/kernels/Geometry.h"
#include "tests/kernels/KernelLibrary.h"

namespace Pelora::Testing {
namespace {

using namespace Kernels;

// The kernels read only the lowest bit of a flag, so 3 is set and 2 is clear although it is not
// zero.
constexpr Flag kOn = 3;
constexpr Flag kOff = 2;

TEST(VectorKernels, ProjectAndWorkPerAxis) {
    Vector3 out;
    KERNEL(ProjectOnPlane)({1, 2, 3}, {0, 2, 0}, out);
    EXPECT_TRUE(Near(out, {1, 0, 3}));
    // The squared length of this normal is only 9e-8, too short to give a plane, so the vector
    // comes back unchanged.
    KERNEL(ProjectOnPlane)({1, 2, 3}, {0, 3e-4f, 0}, out);
    EXPECT_TRUE(Near(out, {1, 2, 3}));
    // The result is not normalized: up times the squared length of forward, less forward times
    // their dot product. For x that is 4 * 14 - 1 * 12 = 44.
    KERNEL(OrthogonalUpVector)({1, 2, 3}, {4, -5, 6}, out);
    EXPECT_TRUE(Near(out, {44, -94, 48}));
    KERNEL(ScalePerAxis)({1, 2, 3}, {4, -5, 6}, out);
    EXPECT_TRUE(Near(out, {4, -10, 18}));
    KERNEL(SafeDividePerAxis)({6, 5.5f, 1}, {2, 5, 0}, out, 0.5f);
    EXPECT_TRUE(Near(out, {3, 0, kInfinity}));

    EXPECT_TRUE(KERNEL(ApproximatelyEqualPerAxis)({1, 2, 3}, {1.4f, 1.6f, 3.4f}, 0.5f));
    // The tolerance itself is excluded, so a difference of exactly 0.5 on one axis is enough to
    // fail, and so is a NaN.
    for (const Vector3 other : {Vector3{1.5f, 2, 3}, {1, 1.5f, 3}, {1, 2, 3.5f}, {1, 2, kNan}}) {
        EXPECT_FALSE(KERNEL(ApproximatelyEqualPerAxis)({1, 2, 3}, other, 0.5f));
    }
}

TEST(VectorKernels, MeasureDistances) {
    const Vector3 a = {1, 1, 1}, b = {3, 4, 7};  // 7 apart
    EXPECT_TRUE(KERNEL(WithinDistance)(a, b, 7.01f));
    EXPECT_FALSE(KERNEL(WithinDistance)(a, b, 7));

    Vector3 direction;
    float squared = 0, distance = 0;
    KERNEL(DirectionAndDistance)(a, b, direction, squared, distance);
    EXPECT_TRUE(Near(direction, {2 / 7.f, 3 / 7.f, 6 / 7.f}));
    EXPECT_EQ(std::pair(squared, distance), std::pair(49.f, 7.f));
    // The points differ by (3, 8, 4); without the part along the line, (3, 0, 4) remains, of
    // length 5.
    KERNEL(DistanceFromLine)(a, {4, 9, 5}, {0, 1, 0}, distance);
    EXPECT_EQ(distance, 5);

    // The limit moves from nearLimit to farLimit by x / y, held between 0 and 1. In the first case
    // 6 + 4 * 0.25 = 7, which a distance of 7 does not exceed; with 0.9 the limit is 6.9. Zero
    // over zero does not count as exceeding.
    const struct {
        float nearLimit, farLimit, x, y;
        bool exceeds;
    } cases[] = {{6, 10, 1, 4, false},
                 {6, 10, 0.9f, 4, true},
                 {7, 10, -1, 4, false},
                 {1, 6, 8, 4, true},
                 {1, 8, 0, 0, false}};
    for (const auto& [nearLimit, farLimit, x, y, exceeds] : cases) {
        EXPECT_EQ(KERNEL(ExceedsBlendedDistance)(a, b, nearLimit, farLimit, x, y), exceeds) << x;
    }
}

TEST(VectorKernels, FallOffBetweenTheirBounds) {
    // The factor is 8 * (1 - x / y), held between 1 and 8, and multiplies 3: for 4 and 16 it is 6,
    // giving 18. A negative y would give 10, which is cut to 8.
    const struct {
        float x, y, value;
    } cases[] = {{4, 16, 18}, {0, 16, 24}, {4, -16, 24}, {25, 16, 3}};
    float out = 0;
    for (const auto& [x, y, value] : cases) {
        KERNEL(RatioFalloff)(3, x, y, 1, 8, out);
        EXPECT_EQ(out, value);
        // The points are the root of x apart because this kernel compares the squared distance
        // with y.
        KERNEL(DistanceFalloff)({1, 1, 1}, {1, 1 + std::sqrt(x), 1}, y, 3, 1, 8, out);
        EXPECT_EQ(out, value);
    }
    // Zero over zero falls to the lower bound of 1, and a NaN as lower bound leaves the factor of
    // 6 alone.
    KERNEL(RatioFalloff)(3, 0, 0, 1, 8, out);
    EXPECT_EQ(out, 3);
    KERNEL(RatioFalloff)(3, 4, 16, kNan, 8, out);
    EXPECT_EQ(out, 18);
}

TEST(VectorKernels, ClampACastRadius) {
    Vector3 cast;
    float offset = 0, radius = 0;
    // The offset of 3 and the cast of 7 times the direction together make up the length of 10.
    KERNEL(ClampedCastRadius)(0.25f, 10, 2, {0, 1, 2}, cast, offset, radius);
    EXPECT_TRUE(Near(cast, {0, 7, 14}));
    EXPECT_EQ(offset, 3);
    // The radius is cut to the length, unless that is NaN, and is raised to at least the float
    // just below half of 0.25.
    for (const auto [length, asked, given] :
         {Vector3{10, 2, 2}, {1, 2, 1}, {kNan, 2, 2}, {1, 0, std::nextafter(0.125f, 0.f)}}) {
        KERNEL(ClampedCastRadius)(0.25f, length, asked, {}, cast, offset, radius);
        EXPECT_EQ(radius, given);
    }
}

TEST(TrajectoryKernels, BezierCurvesMatchRepeatedInterpolation) {
    Random random;
    for (int round = 0; round < 20; ++round) {
        const Point p0 = random.InCube(2), p1 = random.InCube(2), p2 = random.InCube(2);
        const float t = random.Between(0, 1);
        const auto mix = [t](Point a, Point b) { return a + (b - a) * t; };
        const Point expected = mix(mix(p0, p1), mix(p1, p2));

        Vector3 out, cubic[4];
        KERNEL(QuadraticBezierPoint)(p0, p1, p2, t, out);
        EXPECT_TRUE(Near(out, expected));
        // Raising the degree must not change the curve, so the cubic has to pass through the same
        // point at the same t.
        KERNEL(ElevateQuadraticToCubic)(p0, p1, p2, cubic[0], cubic[1], cubic[2], cubic[3]);
        KERNEL(CubicBezierPoint)(cubic[0], cubic[1], cubic[2], cubic[3], t, out);
        EXPECT_TRUE(Near(out, expected));
    }
}

TEST(TrajectoryKernels, ProjectilesFly) {
    Vector3 point;
    KERNEL(ProjectilePoint)({1, 2, 3}, {4, 5, 6}, {0, -10, 2}, 3, point);
    EXPECT_TRUE(Near(point, {13, -28, 30}));

    // The times fit a climb at 10 under a gravity of 10: back at the starting height after 2, and
    // 15 below it after 3, before the extra time is added. A negative height leaves only the
    // extra, and the sum does not fall below 0.
    for (const auto [height, extra, time] :
         {Vector3{15, 0.5f, 3.5f}, {0, 0.5f, 2.5f}, {-1, 0.5f, 0.5f}, {15, -4, 0}}) {
        float out = -1;
        KERNEL(ProjectileFlightTime)(5, 10, 2, height, extra, out);
        EXPECT_EQ(out, time);
    }
}

TEST(TrajectoryKernels, ASegmentEndsAtTheHitOrAtTheGreatestLength) {
    // The segment is 4 long and 8 came before it. With a limit of 10 only 2 are left, so the end
    // moves to x = 3, while the total still reports the full 12. A hit shortens the segment by its
    // distance alone, wherever it lies: at distance 2 the total is 10, and a limit of 9 then cuts
    // the end to x = 2.
    const struct {
        float maxLength;
        Flag useHit;
        float hitDistance, endX, total;
        bool isCut;
    } cases[] = {{12, kOff, 1, 5, 12, false},
                 {10, kOff, 1, 3, 12, true},
                 {12, kOn, 3, 4, 11, false},
                 {9, kOn, 2, 2, 10, true},
                 {12, kOn, 6, 5, 12, false}};
    for (const auto& c : cases) {
        Vector3 end = {5, 2, 3};
        float total = 8;
        EXPECT_EQ(KERNEL(TruncateSegmentAtLength)(c.maxLength, c.useHit, {1, 2 + c.hitDistance, 3}, {1, 2, 3},
                                                  end, total),
                  c.isCut);
        EXPECT_TRUE(Near(end, {c.endX, 2, 3}));
        EXPECT_EQ(total, c.total);
    }
}

TEST(TrajectoryKernels, AnAssistedThrowLandsOnItsTarget) {
    const Point from(1, 2, 3);
    const struct {
        Point offset, velocity;
        double slope;
    } cases[] = {
        {{6, 2, 8}, {5, 7, 7}, 1},      // at the speed of the diagonal launch
        {{6, 2, 8}, {10, 4, 12}, 0.4},  // faster: twice its ground speed
        {{6, -2, 8}, {7, 1, 9}, 1},     // rising, and nearer the diagonal launch
        {{6, -2, 8}, {7, -1, 9}, 0},    // the same speed, falling: level
    };
    for (const auto& [offset, velocity, slope] : cases) {
        Vector3 out;
        KERNEL(AssistVelocityTowardTarget)(from, from + offset, velocity, 10, 60, 1, 100, 1, 0.1f, out);
        // Gravity does not act along x, so x alone gives the flight time. Many throws land on the
        // target, and the slope checked below tells which of them was chosen.
        const double seconds = offset.x / out.x;
        EXPECT_TRUE(
            Near<Vector3>(Point(out) * seconds + Point(0, -5, 0) * (seconds * seconds), offset, 1e-3f));
        EXPECT_NEAR(out.y / std::hypot(out.x, out.z), slope, 1e-4);
    }
}

TEST(TrajectoryKernels, TheAssistKeepsToItsLimits) {
    const Vector3 velocity = {0, 0, 5};  // 45 degrees off, and too slow
    const float root = std::sqrt(0.5f);
    // The ground speed is the root of 200, so the 10 to the target take 0.707 seconds. The rise of
    // 5 * root * 0.707 = 2.5 equals the fall of 5 * 0.5.
    const Point landing(10, 5 * root, 10);
    const double landingSpeed = std::sqrt(Dot(landing, landing));
    // The target is 45 degrees to the side, so a maximum of 44 leaves the throw alone. The speed
    // limit is a multiple of the speed thrown: 1.2 * 5 = 6 in the sixth case, and NaN sets no
    // limit. A blend of 0.5 takes the direction halfway and the mean of both speeds.
    const struct {
        float gravity, maxAngle, minSpeed, speedLimit, blend, threshold;
        Vector3 out;
    } cases[] = {
        {10, 44, 1, 9, 1, 11, velocity},
        {10, 46, 9, 9, 1, 11, {5 * root, 0, 5 * root}},
        {10, 46, 6, 9, 1, 1, velocity},
        {20, 46, 1, 9, 1, 11, velocity},
        {10, 46, 1, kNan, 1, 1, landing},
        {10, 46, 1, 1.2f, 1, 1, Unit(landing) * 6},
        {10, 46, 1, 9, 0.5f, 1, Unit(Unit(landing) + Unit(velocity)) * ((5 + landingSpeed) / 2)},
    };
    Vector3 out;
    for (const auto& c : cases) {
        KERNEL(AssistVelocityTowardTarget)({}, {10 * root, 0, 10 * root}, velocity, c.gravity, c.maxAngle,
                                           c.minSpeed, c.speedLimit, c.blend, c.threshold, out);
        EXPECT_TRUE(Near(out, c.out, 1e-4f)) << &c - cases;
    }
    KERNEL(AssistVelocityTowardTarget)({}, {1, 0, 0}, {}, 10, 45, 0, 9, 1, 0, out);
    EXPECT_TRUE(std::isnan(out.x));
}

TEST(ScalingKernels, FitSizesAndExtents) {
    Vector3 out;
    KERNEL(FitScaleToLimit)({4, 12, kNan}, {1, 2, 3}, {4, 8, 12}, 1, out);
    EXPECT_TRUE(Near(out, {1, 2, 3}));
    EXPECT_EQ(KERNEL(ScaledHalfExtent)({1, 2, 1}, {1, 6, 2}, {5, 4, 3}, 0.25f), 6.25f);
    EXPECT_EQ(KERNEL(ScaledHalfExtent)({2, 2, 2}, {1, 1, 1}, {kNan, 4, 5}, 0.25f), 2.75f);
}

// The negative y shows that limits apply to magnitudes: -8 is beyond a maximum of 5.
const Vector3 kScale = {1, -2, 4};
const Vector3 kMinimum = {0.3f, 0.1f, 0.1f};
const Vector3 kMaximum = {20, 5, 20};

TEST(ScalingKernels, TwoPointsRescaleOutsideTheDeadZone) {
    const Vector3 unchanged = {7, 7, 7};
    // The ratio less the dead zone, times the sensitivity, is the factor: (3 - 1) * 2 = 4.
    // Shrinking works on the inverse, so 0.5 gives (2 - 1) * 4 = 4 and divides by it. A factor of
    // 1 or less, or a NaN, yields the value passed as unchanged. One axis past a limit replaces
    // the whole scale by that limit.
    const struct {
        float ratio, sensitivity, deadZone;
        Flag clamp;
        Vector3 out;
    } cases[] = {
        {2, 1, 0, kOn, {2, -4, 8}},       {3, 2, 1, kOff, {4, -8, 16}},          {3, 2, 1, kOn, kMaximum},
        {0.5f, 1, 0, kOn, {0.5f, -1, 2}}, {0.5f, 4, 1, kOff, {0.25f, -0.5f, 1}}, {0.5f, 4, 1, kOn, kMinimum},
        {2, 1, 1.5f, kOn, unchanged},     {0.5f, 1, 1.5f, kOn, unchanged},       {1, 1, 0, kOn, unchanged},
        {kNan, 1, 0, kOn, unchanged},
    };
    for (const auto& c : cases) {
        Vector3 out;
        KERNEL(TwoPointScale)(kScale, unchanged, {0, 2, 0}, {2 * c.ratio, 0, 0}, c.clamp, c.sensitivity,
                              c.deadZone, kMinimum, kMaximum, out);
        EXPECT_TRUE(Near(out, c.out)) << &c - cases;
    }
}

TEST(ScalingKernels, AStepStopsAtTheLimitOnItsSide) {
    const struct {
        float step;
        Flag useLimits;
        Vector3 out;
    } cases[] = {
        {1, kOff, {2, 0, 6}},    {1, kOn, {2, -3, 6}}, {4, kOn, kMaximum}, {-0.5f, kOn, {0.5f, -1.5f, 3}},
        {-0.75f, kOn, kMinimum}, {0, kOn, kScale},     {kNan, kOn, kScale}};
    for (const auto& [step, useLimits, expected] : cases) {
        Vector3 out;
        // The product step * 8 * 0.5 * 0.25 is step again, so the table holds plain multiples of
        // {1, -1, 2}. A step of 4 takes y to -6, past 5, and yields the maximum; -0.75 takes x to
        // 0.25, below 0.3, and yields the minimum.
        KERNEL(StepScaleWithLimits)(kScale, {1, -1, 2}, useLimits, kMinimum, kMaximum, step * 8, 0.5f, 0.25f,
                                    out);
        EXPECT_TRUE(Near(out, expected)) << step;
    }
}

}  // namespace
}  // namespace Pelora::Testing
