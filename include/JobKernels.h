#pragma once

// The exports of JobKernels.dll:
//   burst.initialize                       an Initializer; call it once, before any kernel
//   HASH                                   a kernel; the table at the end says which
//   burst.initialize.externals.HASH_BUILD  an Initializer that only binds the engine's functions
//   burst.initialize.statics.HASH_BUILD    void(); only writes the constant that the kernels share
// BUILD is avx2 or x64_sse2. The two builds give the same results, and the processor decides which runs.
// Kernels keep no state, report no errors and may run on any number of threads. Outputs must not
// overlap inputs, and degenerate inputs give the infinities and NaNs that the formulas give.

#include "include/JobKernelRecords.h"

namespace Pelora::Kernels {

// Answers with the engine's function of that name.
using Resolver = void*(const char* name);
using Initializer = void(Resolver* resolve);

// Every worker calls a parallel job with the same record and takes indices until none is left.
template <class Record>
using ParallelJob = void(const Record& job, void*, void*, WorkRanges* ranges, int32_t worker);

template <class Record>
using SingleJob = void(const Record& job);

// With any other value nothing moves.
enum class AxisSpace : int32_t { Local = 0, LocalWithWorldVertical = 1, World = 2 };

// The type of each kernel. A reference is passed as a pointer.
namespace Signature {

// Answers 1.
using RuntimeProbe = int32_t();
// The calling thread's SSE control and status register.
using GetFloatingPointControl = uint32_t();
// Loads that register; its reserved bits are ignored.
using SetFloatingPointControl = void(uint32_t value);

// The vector without its part along the normal; unchanged when the normal is about zero.
using ProjectOnPlane = void(const Vector3& vector, const Vector3& normal, Vector3& out);
// Up made perpendicular to forward, not normalised.
using OrthogonalUpVector = void(const Vector3& forward, const Vector3& up, Vector3& out);
// a * b on each axis.
using ScalePerAxis = void(const Vector3& a, const Vector3& b, Vector3& out);
// a / b on each axis where the two differ by more than the tolerance, else 0.
using SafeDividePerAxis = void(const Vector3& a, const Vector3& b, Vector3& out, float tolerance);
// Whether every axis differs by less than the tolerance.
using ApproximatelyEqualPerAxis = bool(const Vector3& a, const Vector3& b, float tolerance);
// Whether the points are less than the radius apart.
using WithinDistance = bool(const Vector3& a, const Vector3& b, float radius);
// The unit direction and the distance from one point to another.
using DirectionAndDistance = void(const Vector3& from, const Vector3& to, Vector3& outDirection,
                                  float& outSquaredDistance, float& outDistance);
// The distance of a point from a line whose direction has unit length.
using DistanceFromLine = void(const Vector3& linePoint, const Vector3& point, const Vector3& lineDirection,
                              float& out);
// A radius held between an eighth and the length, and the cast that remains after an offset for it.
using ClampedCastRadius = void(float factor, float length, float radius, const Vector3& direction,
                               Vector3& outVector, float& outOffset, float& outRadius);
// Falls from high to low as the squared distance approaches the range; then scaled.
using DistanceFalloff = void(const Vector3& a, const Vector3& b, float range, float scale, float low,
                             float high, float& out);
// Falls from high to low as x approaches y; then scaled.
using RatioFalloff = void(float scale, float x, float y, float low, float high, float& out);
// Whether the points are further apart than a limit that x / y blends from near to far.
using ExceedsBlendedDistance = bool(const Vector3& a, const Vector3& b, float nearLimit, float farLimit,
                                    float x, float y);

// The point at t of a quadratic Bezier curve.
using QuadraticBezierPoint = void(const Vector3& p0, const Vector3& p1, const Vector3& p2, float t,
                                  Vector3& out);
// The point at t of a cubic Bezier curve.
using CubicBezierPoint = void(const Vector3& p0, const Vector3& p1, const Vector3& p2, const Vector3& p3,
                              float t, Vector3& out);
// The control points of the cubic curve that runs as a quadratic one does.
using ElevateQuadraticToCubic = void(const Vector3& p0, const Vector3& p1, const Vector3& p2, Vector3& out0,
                                     Vector3& out1, Vector3& out2, Vector3& out3);
// Adds a segment, cut at a hit, to a polyline's total. True when it also had to be cut at maxLength.
using TruncateSegmentAtLength = bool(float maxLength, Flag useHit, const Vector3& hit, const Vector3& start,
                                     Vector3& end, float& total);
// Where a projectile is after the time t.
using ProjectilePoint = void(const Vector3& start, const Vector3& velocity, const Vector3& acceleration,
                             float t, Vector3& out);
// How long a projectile that is launched upward from a height flies, plus the extra time.
using ProjectileFlightTime = void(float speed, float gravity, float speedScale, float height, float extraTime,
                                  float& out);
// Bends a launch velocity toward a target that it already points at within maxAngleDegrees.
using AssistVelocityTowardTarget = void(const Vector3& from, const Vector3& target, const Vector3& velocity,
                                        float gravity, float maxAngleDegrees, float minSpeed,
                                        float speedLimitFactor, float blend, float threshold, Vector3& out);

// The vector divided by the largest ratio of size to limit plus margin.
using FitScaleToLimit = void(const Vector3& size, const Vector3& limit, const Vector3& vector, float margin,
                             Vector3& out);
// Half the largest extent, before or after it is scaled by b / a, plus the margin.
using ScaledHalfExtent = float(const Vector3& a, const Vector3& b, const Vector3& extent, float margin);
// Rescales by the ratio of two lengths; inside the dead zone the answer is `unchanged`.
using TwoPointScale = void(const Vector3& scale, const Vector3& unchanged, const Vector3& reference,
                           const Vector3& current, Flag clampToLimits, float sensitivity, float deadZone,
                           const Vector3& minimum, const Vector3& maximum, Vector3& out);
// Adds delta * k1 * k2 * k3 to a scale and stops at the limits, or without them at zero.
using StepScaleWithLimits = void(const Vector3& scale, const Vector3& delta, Flag useLimits,
                                 const Vector3& minimum, const Vector3& maximum, float k1, float k2, float k3,
                                 Vector3& out);

// The angle between two rotations.
using QuaternionAngleDegrees = void(const Quaternion& a, const Quaternion& b, float& out);
// The rotation that keeps up and looks along forward's projection on the plane across up.
using LookRotationOnPlane = void(const Vector3& forward, const Vector3& up, Quaternion& out);
// The rotation that looks along forward, a unit vector, and is as upright as that allows.
using OrthogonalLookRotation = void(const Vector3& forward, const Vector3& up, Quaternion& out);
// Looks from the anchor at the ray's point that is as far away as `point`, and scales with that distance.
using AimRotationAndDistanceScale = void(const Vector3& origin, const Vector3& anchor,
                                         const Vector3& direction, const Vector3& up, const Vector3& point,
                                         float distanceFactor, float baseScale, Quaternion& outRotation,
                                         float& outLogScale, float& outScale);
// A position offset along a rotation, and that rotation with the turn from reference to current undone.
using OffsetPoseByRotationDelta = void(const Vector3& basePosition, const Quaternion& rotation,
                                       const Vector3& offset, const Quaternion& reference,
                                       const Quaternion& current, Vector3& outPosition,
                                       Quaternion& outRotation);
// The position of something that is attached at a local point, after a change of rotation and scale.
using ComputeAttachedPosition = void(const Vector3& base, const Quaternion& rotationA,
                                     const Quaternion& rotationB, const Vector3& local, Flag rotateLocal,
                                     const Vector3& scaleA, const Vector3& scaleB, const Vector3& offset,
                                     Vector3& out);
// Moves a pose's position toward a target along the permitted axes only.
using ConstrainToPermittedAxes = void(const Vector3& target, const PoseRecord& pose, AxisSpace space,
                                      Flag allowX, Flag allowY, Flag allowZ, Vector3& out);

// How much of an error t, relative to its threshold, to correct in one step.
using StabilizingLerpFactor = float(float t, float deltaSeconds);
// Follows a target: slowly for jitter, at once from the threshold on.
using StabilizePosition = void(const Vector3& current, const Vector3& target, float deltaSeconds,
                               float threshold, Vector3& out);
// The same for a position and a rotation.
using StabilizePose = void(const Vector3& position, const Quaternion& rotation, const Vector3& targetPosition,
                           const Quaternion& targetRotation, float deltaSeconds, float positionThreshold,
                           float thresholdDegrees, Vector3& outPosition, Quaternion& outRotation);
// The same from whichever anchor is relatively nearer, over a step of k1 * k2 seconds.
using StabilizeRotationFromAnchors = void(const Quaternion& anchorA, const Quaternion& target,
                                          const Quaternion& anchorB, float k1, float thresholdDegreesA,
                                          float thresholdDegreesB, float k2, Quaternion& out);
// Moves a pose and a vector elapsed / duration of the way to their targets, then advances elapsed.
using InterpolatePoseStep = void(PoseRecord& pose, Vector3& vector, const PoseRecord& targetPose,
                                 const Vector3& targetVector, float step, float duration, float& elapsed);
// Eases position, rotation and scale toward their targets; one that is not smoothed jumps there.
using SmoothPoseAndScale = void(PoseRecord& pose, Vector3& scale, const PoseRecord& targetPose,
                                const Vector3& targetScale, float deltaSeconds, Flag smoothPosition,
                                float positionSpeed, float positionTightening, Flag smoothRotation,
                                float rotationSpeed, float rotationTightening, Flag smoothScale,
                                float scaleSpeed, float scaleTightening);

// Each moves the current value toward the curve's point between origin and target.
using TweenFloat = SingleJob<TweenRecord<float>>;
using TweenFloat2 = SingleJob<TweenRecord<Vector2>>;
using TweenFloat3 = SingleJob<TweenRecord<Vector3>>;
using TweenFloat4 = SingleJob<TweenRecord<Vector4>>;
using TweenColor = SingleJob<ColorTweenRecord>;

// For each light: its shape.
using ExtractLightShapesJob = ParallelJob<ExtractLightShapesRecord>;
// For each light: the view depths that it reaches.
using LightDepthRangeJob = ParallelJob<LightDepthRangeRecord>;
// Sorts the keys, keeping equal ones in order. Borrows 1 KiB from the engine's allocator.
using RadixSortKeysJob = SingleJob<RadixSortRecord>;
// For each light: a copy at its destination index.
using ScatterLightRecordsJob = ParallelJob<ScatterRecord<LightRecord>>;
// For each element of 8 bytes: a copy at its destination index.
using ScatterByIndexJob = ParallelJob<ScatterRecord<Opaque<8>>>;
// For each block of 64 depth bins: the lights that reach each bin.
using LightZBinJob = ParallelJob<LightZBinRecord>;
// For each slice of the view: a bit for every light that may touch it.
using LightSliceMaskJob = ParallelJob<LightSliceMaskRecord>;
// For each row of tiles: the lights of both the row and the tile's column.
using CombineTileMasksJob = ParallelJob<CombineTileMasksRecord>;

// Rebuilds the matrices and the sphere of each projector that changed or is marked dirty.
using TrackProjectorTransformsJob = void(const TrackProjectorsRecord& job,
                                         const TransformJobRecord& transforms, void*, WorkRanges* ranges,
                                         int32_t worker);
// Culls projectors by layer and distance, and cuts the others into batches of at most 250.
using BuildProjectorDrawBatchesJob = SingleJob<ProjectorBatchesRecord>;

}  // namespace Signature

constexpr int kEntryCount = 61;

}  // namespace Pelora::Kernels

// ENTRY(slot, hash, kernel) for every entry, in the order of the hashes. Seven kernels have two.
#define PELORA_KERNEL_ENTRIES(ENTRY)                                            \
    ENTRY(0, "0efc5e11c4e2815f50262ff4ffe5d4d6", OrthogonalUpVector)            \
    ENTRY(1, "13b19916d3e922efc8b53b928e3c4d02", ProjectilePoint)               \
    ENTRY(2, "15df9d99b8374f527ef51a87b919a244", InterpolatePoseStep)           \
    ENTRY(3, "1745ec9b2dfd8892465691a8bc6501f2", OrthogonalUpVector)            \
    ENTRY(4, "1819bc9925667b008fd6c3e6019ccf71", ProjectOnPlane)                \
    ENTRY(5, "189b94d20814c463563211a5fc88d9a4", ScalePerAxis)                  \
    ENTRY(6, "1998da082e6413092f0e7bcd5a0e9331", LightSliceMaskJob)             \
    ENTRY(7, "1f5954d5199b755de462c537b1e97960", WithinDistance)                \
    ENTRY(8, "25939b8474af666369f4cf1d8ab2eefc", TweenColor)                    \
    ENTRY(9, "26c6d10914da2fc98755b3533c59141e", RadixSortKeysJob)              \
    ENTRY(10, "29319a8ddceb068e8998451518358c75", ExceedsBlendedDistance)       \
    ENTRY(11, "2f1cfb62c82230bea1c5e4483198cf31", SafeDividePerAxis)            \
    ENTRY(12, "3084844e7184a69cd445cd0b0e6bab4a", TweenFloat2)                  \
    ENTRY(13, "31fc113e5d7b7812a6f3a88d21bfd40f", StabilizeRotationFromAnchors) \
    ENTRY(14, "34aec427743d7d01c0cb7a219c9fbe32", TweenFloat4)                  \
    ENTRY(15, "34e8fec66b799db60cf2f2f751c3bdd9", ExtractLightShapesJob)        \
    ENTRY(16, "38d2c22e2d0048672a6cb84d921d5238", ApproximatelyEqualPerAxis)    \
    ENTRY(17, "4a9f2d0909c3d8debf4369f5b66c2c2b", ScalePerAxis)                 \
    ENTRY(18, "56a36c2389379e44d3a29b6c72f61b0a", OrthogonalLookRotation)       \
    ENTRY(19, "63b2f9981d71a44d924aa7283d84d208", QuadraticBezierPoint)         \
    ENTRY(20, "670478f3fb3f285eeace534fbe61a03e", TrackProjectorTransformsJob)  \
    ENTRY(21, "6c0a80fbd493bdaec24ecd185cb0710c", DistanceFromLine)             \
    ENTRY(22, "73e414dcba815a850cf3a4d1475563c2", AssistVelocityTowardTarget)   \
    ENTRY(23, "77fc393cb521ac129b1392d4eb94d29a", LightZBinJob)                 \
    ENTRY(24, "8008a6a3699780086c12ba5f1e4708d7", ProjectileFlightTime)         \
    ENTRY(25, "8249a29e4a374a92c1d46ce75d536213", StabilizePosition)            \
    ENTRY(26, "84172e41af2e0262b019307320728038", SmoothPoseAndScale)           \
    ENTRY(27, "85f7960146e9f8ac4446266cd9babc8a", StabilizingLerpFactor)        \
    ENTRY(28, "8719466fc91fb9605ebc271437e7fd0c", OrthogonalLookRotation)       \
    ENTRY(29, "89425a97f3f500fa810ad03f0c382542", GetFloatingPointControl)      \
    ENTRY(30, "8b2561c181baea92bb80a409701e9b50", TweenFloat3)                  \
    ENTRY(31, "8c2be93e18276203cbd918daa2748a10", RuntimeProbe)                 \
    ENTRY(32, "8e6846f7e4ef61c1e84db2157a9f15e7", ConstrainToPermittedAxes)     \
    ENTRY(33, "8fb68744f5c26c14a5ed573359a26f93", LookRotationOnPlane)          \
    ENTRY(34, "8fe48647e184103032dc65ec1eceb39e", ElevateQuadraticToCubic)      \
    ENTRY(35, "97617acd6f54253917fdba9be8f754d0", SafeDividePerAxis)            \
    ENTRY(36, "97d13f55156b1b37e784278d9f6eb4c6", ProjectOnPlane)               \
    ENTRY(37, "9972d5c311b51ff2ddfb7a6a287dfd91", QuaternionAngleDegrees)       \
    ENTRY(38, "999bc20f879c063e23e71d42f662b971", TwoPointScale)                \
    ENTRY(39, "9cb9cf971e315f2fd2c9f66410fd9f72", ComputeAttachedPosition)      \
    ENTRY(40, "a22ad97cf3b85d2b5f1b74672e4a9214", FitScaleToLimit)              \
    ENTRY(41, "a9bd2aa243b63987555271cf24b42b3a", LookRotationOnPlane)          \
    ENTRY(42, "aa309157da5950aa53ed6075709e6e40", BuildProjectorDrawBatchesJob) \
    ENTRY(43, "aad1b4ef46d6523c44b0358e80aa6bea", CubicBezierPoint)             \
    ENTRY(44, "b04c75a68edf1d166f6547f2ea0e8928", ScatterLightRecordsJob)       \
    ENTRY(45, "b5118d24736a64b3b5909549d3f93ab2", RatioFalloff)                 \
    ENTRY(46, "bd3c60f4bc640b7f76538b20da89f266", DistanceFalloff)              \
    ENTRY(47, "be8e44ac4851501881c06c4a06350c64", StabilizePose)                \
    ENTRY(48, "c06f54b5eb2bc9082fba4f33dc266ab3", TweenFloat)                   \
    ENTRY(49, "c1d63f109aae977902338c147017af56", StepScaleWithLimits)          \
    ENTRY(50, "c8e226abeb56708b8945cf150e548cc3", ScaledHalfExtent)             \
    ENTRY(51, "d23a07cb3c3f217121d5bf94e76674f0", LightDepthRangeJob)           \
    ENTRY(52, "d25cb729a424e7fa5ef9105d2c698524", OffsetPoseByRotationDelta)    \
    ENTRY(53, "da352d92cabf024fc9986011d52a4537", SetFloatingPointControl)      \
    ENTRY(54, "df27f962efaa79731715cfa641dbd7ac", ClampedCastRadius)            \
    ENTRY(55, "e046a1595d0148509657ed4dbcb52a86", CombineTileMasksJob)          \
    ENTRY(56, "e2f497413b384a0262e2a3d54489f96f", TruncateSegmentAtLength)      \
    ENTRY(57, "e943843acfb78f5f2f3716a6553740d9", ScatterByIndexJob)            \
    ENTRY(58, "e9df46149c75cbf1185bdaa5e4cf8cb3", AimRotationAndDistanceScale)  \
    ENTRY(59, "eb34c8e60335e02c0acbdc14c457d562", ApproximatelyEqualPerAxis)    \
    ENTRY(60, "ed0df4aaa6dfa655df2ce8f660cf6297", DirectionAndDistance)
