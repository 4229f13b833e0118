/*
 * Evaluates Bezier curves and projectile paths, and bends a throw's velocity toward a target. The
 * assist first decides whether a throw qualifies, then reduces the aim to horizontal distance and
 * rise, finds two launches that hit, picks one, limits its speed and blends it with the throw.
 * There and in the flight time gravity is a positive magnitude pulling down; ProjectilePoint takes
 * a signed acceleration vector instead.
 */
#include "jobkernels/Elementary.h"
#include "jobkernels/Engine.h"
#include "jobkernels/kernels/Vector.h"

namespace Pelora::Kernels::PELORA_THIS_BUILD {
namespace {

// A NaN stays one, so that a zero-length vector is not mistaken for one that points the other way.
float AngleBetweenDegrees(Vector3 a, Vector3 b) {
    const float lengths = SquareRoot(SquaredLength(a) * SquaredLength(b));
    if (lengths < 1e-15f) return 0;
    // The quotient stands second in both calls because Min and Max pass on a NaN from there. In
    // first place it would turn into -1, an angle of 180 degrees.
    return ArcCosine(Min(1.0f, Max(-1.0f, Dot(a, b) / lengths))) * kDegreesPerRadian;
}

// A launch is a horizontal speed x and a vertical speed y; both of these land on the target.
struct Launches {
    Vector2 diagonal;
    Vector2 flat;  // level when the target lies lower, else twice as fast over the ground
};

Launches FindLaunches(float distance, float rise, float gravity) {
    const float halfGravity = 0.5f * gravity;
    const float reach = halfGravity * Square(distance);
    // With equal speeds s the flight lasts distance / s, and solving the fall for s gives this
    // root. For a distance of 10, no rise and a gravity of 10 it is about 7.07. Such a launch
    // exists only while the rise is less than the distance.
    const float speed = SquareRoot(reach / (distance - rise));
    // A level launch has to cover the distance in the time it takes to fall by -rise.
    if (rise < 0) return {{speed, speed}, {SquareRoot(reach / -rise), 0}};

    // Twice the ground speed halves the time, and the vertical speed follows from it: in the
    // example above, 0.707 seconds and about 3.54 upward.
    const float seconds = distance / (2 * speed);
    return {{speed, speed}, {2 * speed, (rise + halfGravity * Square(seconds)) / seconds}};
}

// The one whose speed is nearer the throw's. A throw that does not rise favours the flat launch.
Vector2 ChooseLaunch(const Launches& launches, float speed, bool isRising) {
    const float diagonalError = Abs(Length(launches.diagonal) - speed);
    const float flatError = Abs(Length(launches.flat) - speed);
    // With errors of 1 for the diagonal and 3 for the flat launch, a rising throw takes the
    // diagonal; otherwise 3 counts as 0.75 and the flat one wins.
    return (isRising ? flatError : 0.25f * flatError) > diagonalError ? launches.diagonal : launches.flat;
}

Vector2 LimitSpeed(Vector2 launch, float limit) {
    const float speed = Length(launch);
    // Both components shrink together, so the launch keeps its angle.
    return launch / speed * Min(limit, speed);
}

Vector3 BlendVelocities(Vector3 from, Vector3 to, float blend) {
    Vector3 direction{};
    // Direction and speed are blended apart. Midway between two perpendicular velocities of speed
    // 4 the result still has speed 4, where a plain Lerp would drop to about 2.8.
    engine.slerp(Normalize(from), Normalize(to), blend, direction);
    return direction * Lerp(Length(from), Length(to), blend);
}

}  // namespace

void QuadraticBezierPoint(const Vector3& p0, const Vector3& p1, const Vector3& p2, float t, Vector3& out) {
    const float u = 1 - t;
    out = p0 * (u * u) + p1 * (2 * u * t) + p2 * (t * t);
}

void CubicBezierPoint(const Vector3& p0, const Vector3& p1, const Vector3& p2, const Vector3& p3, float t,
                      Vector3& out) {
    const float u = 1 - t;
    out = p0 * (u * u * u) + p1 * (3 * (u * u) * t) + p2 * (3 * u * (t * t)) + p3 * (t * t * t);
}

void ElevateQuadraticToCubic(const Vector3& p0, const Vector3& p1, const Vector3& p2, Vector3& out0,
                             Vector3& out1, Vector3& out2, Vector3& out3) {
    constexpr float kTwoThirds = 0.6666667f;
    out0 = p0;
    // Inner control points two thirds of the way from each end to p1 reproduce the same curve. p1
    // is read again after out1 is written, so the two must not be the same object.
    out1 = Lerp(p0, p1, kTwoThirds);
    out2 = Lerp(p2, p1, kTwoThirds);
    out3 = p2;
}

bool TruncateSegmentAtLength(float maxLength, Flag useHit, const Vector3& hit, const Vector3& start,
                             Vector3& end, float& total) {
    float length = Length(end - start);
    if (IsSet(useHit)) {
        const float hitDistance = Length(hit - start);
        if (hitDistance < length) {
            end = start + (end - start) * (1 / length) * hitDistance;
            length = hitDistance;
        }
    }
    total += length;
    if (maxLength >= total) return false;
    // The total runs on across segments. With 8 so far, a segment of 4 and a maximum of 10, the
    // excess is 2 and the segment is cut at its middle; the total stays at 12.
    end = Lerp(start, end, 1 - (total - maxLength) / length);
    return true;
}

void ProjectilePoint(const Vector3& start, const Vector3& velocity, const Vector3& acceleration, float t,
                     Vector3& out) {
    out = start + velocity * t + acceleration * (t * 0.5f * t);
}

void ProjectileFlightTime(float speed, float gravity, float speedScale, float height, float extraTime,
                          float& out) {
    const float upward = speed * speedScale;
    float flightTime = 0;
    if (!(height < 0)) {
        // The height is that of the start above the landing level: 10 upward, a gravity of 10 and
        // a height of 15 give 3 seconds. A negative height leaves just the extra time.
        flightTime = height < 9.536743e-07f
                         ? 2 * upward / gravity
                         : (upward + SquareRoot(Square(upward) + 2 * gravity * height)) / gravity;
    }
    out = Max(flightTime + extraTime, 0.0f);
}

void AssistVelocityTowardTarget(const Vector3& from, const Vector3& target, const Vector3& velocity,
                                float gravity, float maxAngleDegrees, float minSpeed, float speedLimitFactor,
                                float blend, float threshold, Vector3& out) {
    const Vector3 offset = target - from;
    const Vector3 direction = Normalize(offset);
    const float speed = Length(velocity);
    const float distance = Length(Vector2{offset.x, offset.z});

    const bool isAimedElsewhere = AngleBetweenDegrees(velocity / speed, direction) > maxAngleDegrees;
    // With gravity below the threshold the throw is aimed straight at the target at its own speed,
    // whatever the minimum speed and the blend.
    if (!isAimedElsewhere && gravity < threshold) {
        out = direction * speed;
    } else if (isAimedElsewhere || speed < minSpeed || distance < threshold) {
        // With a positive threshold, the distance test also keeps the divisions by distance below
        // away from zero.
        out = velocity;
    } else {
        const Vector2 ideal = ChooseLaunch(FindLaunches(distance, offset.y, gravity), speed, velocity.y > 0);
        const Vector2 launch = LimitSpeed(ideal, speed * speedLimitFactor);
        const Vector3 assisted = {offset.x / distance * launch.x, launch.y, offset.z / distance * launch.x};
        out = BlendVelocities(velocity, assisted, blend);
    }
}

}  // namespace Pelora::Kernels::PELORA_THIS_BUILD
