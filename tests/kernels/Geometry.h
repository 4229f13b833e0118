/*
 * Gives the kernel tests a reference to compare with: vector and rotation formulas on doubles,
 * random inputs, and a tolerant comparison. Point converts to and from the kernels' Vector3
 * implicitly, so expected values are computed as Points and rounded to float when handed over.
 * Near then compares any record made of floats, part by part.
 */
#pragma once

// Geometry in double precision, worked out in other ways than the kernels', to hold their results against.

#include "include/JobKernels.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <numbers>
#include <random>

namespace Pelora::Testing {

constexpr float kInfinity = std::numeric_limits<float>::infinity();
constexpr float kNan = std::numeric_limits<float>::quiet_NaN();

struct Point {
    Point(double initialX, double initialY, double initialZ) : x(initialX), y(initialY), z(initialZ) {}
    Point(Kernels::Vector3 vector) : Point(vector.x, vector.y, vector.z) {}
    operator Kernels::Vector3() const {
        return {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
    }

    double x, y, z;
};

inline Point operator+(Point a, Point b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

inline Point operator*(Point a, double factor) {
    return {a.x * factor, a.y * factor, a.z * factor};
}

inline Point operator-(Point a, Point b) {
    return a + b * -1;
}

inline double Dot(Point a, Point b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

inline Point Cross(Point a, Point b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

inline Point Unit(Point a) {
    // The vector must not be zero, or the division leaves NaN in every part.
    return a * (1 / std::sqrt(Dot(a, a)));
}

// The unit vector across the axis that leans toward the direction.
inline Point Across(Point axis, Point direction) {
    // Removes the part along the axis, which must be a unit vector. A direction parallel to it
    // leaves nothing to normalise.
    return Unit(direction - axis * Dot(direction, axis));
}

inline double Radians(double degrees) {
    return degrees * std::numbers::pi / 180;
}

inline Kernels::Quaternion Turn(Point axis, double degrees) {
    // A quaternion holds half the angle: 90 degrees about z gives z and w of about 0.7071.
    const Kernels::Vector3 part = Unit(axis) * std::sin(Radians(degrees) / 2);
    return {part.x, part.y, part.z, static_cast<float>(std::cos(Radians(degrees) / 2))};
}

inline Point Rotated(Kernels::Quaternion rotation, Point point) {
    const Point part(rotation.x, rotation.y, rotation.z);
    const double w = rotation.w;
    // Expects a unit quaternion. For that quarter turn about z, the point (1, 0, 0) loses the
    // first two terms, and the cross product gives (0, 1, 0).
    return point * (w * w - Dot(part, part)) + part * (2 * Dot(part, point)) + Cross(part, point) * (2 * w);
}

inline Kernels::Vector4 Column(Kernels::Vector3 vector, float w) {
    return {vector.x, vector.y, vector.z, w};
}

// Scales, then rotates, then moves.
inline Kernels::Matrix Compose(Point position, Kernels::Quaternion rotation, Point scale) {
    // The first three columns are where the scaled axes end up, with w 0; the position has w 1.
    return {Column(Rotated(rotation, {scale.x, 0, 0}), 0), Column(Rotated(rotation, {0, scale.y, 0}), 0),
            Column(Rotated(rotation, {0, 0, scale.z}), 0), Column(position, 1)};
}

class Random {
public:
    uint32_t Word() { return generator_(); }
    float Between(float low, float high) { return std::uniform_real_distribution(low, high)(generator_); }
    Point InCube(float half) { return {Between(-half, half), Between(-half, half), Between(-half, half)}; }
    Point Direction() { return Unit(InCube(1)); }
    Kernels::Quaternion Rotation() { return Turn(Direction(), Between(-360, 360)); }

private:
    // Default seeded, so each Random repeats the same sequence on every run.
    std::mt19937 generator_;
};

// For any record of floats.
template <class Value>
testing::AssertionResult Near(const Value& actual, const std::type_identity_t<Value>& expected,
                              float tolerance = 1e-5f) {
    using Floats = std::array<float, sizeof(Value) / 4>;
    const auto got = std::bit_cast<Floats>(actual);
    const auto wanted = std::bit_cast<Floats>(expected);
    for (size_t index = 0; index < got.size(); ++index) {
        // The equality comes first for infinities, whose difference is NaN and would fail the
        // tolerance. A NaN matches nothing, not even another NaN.
        if (got[index] == wanted[index] || std::abs(got[index] - wanted[index]) <= tolerance) continue;
        return testing::AssertionFailure()
               << testing::PrintToString(got) << " is not " << testing::PrintToString(wanted);
    }
    return testing::AssertionSuccess();
}

}  // namespace Pelora::Testing
