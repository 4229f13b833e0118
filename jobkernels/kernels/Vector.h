/*
 * Gives small float vectors arithmetic by axis, products, lengths and interpolation. The generic
 * operators go through PerAxis, which applies a function to matching axes, and the lengths go
 * through Dot, so a type needs few overloads of its own. Divisors are not checked for zero.
 */
#pragma once

#include "jobkernels/kernels/Scalar.h"

namespace Pelora::Kernels::PELORA_THIS_BUILD {

Vector2 PerAxis(Vector2 a, Vector2 b, auto combine) {
    return {combine(a.x, b.x), combine(a.y, b.y)};
}

Vector3 PerAxis(Vector3 a, Vector3 b, auto combine) {
    return {combine(a.x, b.x), combine(a.y, b.y), combine(a.z, b.z)};
}

Vector4 PerAxis(Vector4 a, Vector4 b, auto combine) {
    return {combine(a.x, b.x), combine(a.y, b.y), combine(a.z, b.z), combine(a.w, b.w)};
}

// A plain float has no x, so it fails this test and keeps the built-in operators.
template <class Type>
concept AnyVector = requires(Type vector) { vector.x + vector.y; };

template <AnyVector Vector>
Vector operator+(Vector a, Vector b) {
    return PerAxis(a, b, [](float x, float y) { return x + y; });
}

template <AnyVector Vector>
Vector operator-(Vector a, Vector b) {
    return PerAxis(a, b, [](float x, float y) { return x - y; });
}

template <AnyVector Vector>
Vector operator*(Vector vector, float factor) {
    // PerAxis wants two vectors, so the same one is passed twice and its second copy ignored.
    return PerAxis(vector, vector, [=](float x, float) { return x * factor; });
}

template <AnyVector Vector>
Vector operator/(Vector vector, float divisor) {
    return PerAxis(vector, vector, [=](float x, float) { return x / divisor; });
}

inline Vector3 operator*(Vector3 a, Vector3 b) {
    return {a.x * b.x, a.y * b.y, a.z * b.z};
}

// Lets SquaredLength accept a plain float, which the float tween needs for its snap test.
inline float Dot(float a, float b) {
    return a * b;
}

inline float Dot(Vector2 a, Vector2 b) {
    return a.x * b.x + a.y * b.y;
}

inline float Dot(Vector3 a, Vector3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

inline float Dot(Vector4 a, Vector4 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

inline Vector3 Cross(Vector3 a, Vector3 b) {
    // Swapping the arguments flips the sign: x cross y gives z, y cross x gives -z.
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float SquaredLength(auto value) {
    return Dot(value, value);
}

float Length(AnyVector auto vector) {
    return SquareRoot(SquaredLength(vector));
}

template <AnyVector Vector>
Vector Normalize(Vector vector) {
    // A zero vector becomes NaN on every axis, since 0 is divided by 0.
    return vector / Length(vector);
}

template <class Value>
Value Lerp(Value from, Value to, float t) {
    // t is not clamped. At a t of 1 rounding can still miss the end: from 1e8 to 1 gives 0.
    return from + (to - from) * t;
}

inline Vector3 Xyz(Vector4 vector) {
    return {vector.x, vector.y, vector.z};
}

inline Vector4 Extend(Vector3 vector, float w) {
    return {vector.x, vector.y, vector.z, w};
}

// a / b on each axis where the two differ by more than the tolerance, else 0. The test is on the
// difference, so a divisor of zero is not caught.
inline Vector3 DivideWhereDifferent(Vector3 a, Vector3 b, float tolerance) {
    // Equal values give 0, not 1, so callers have to treat an unchanged axis separately.
    return PerAxis(a, b, [=](float x, float y) { return Abs(x - y) > tolerance ? x / y : 0; });
}

}  // namespace Pelora::Kernels::PELORA_THIS_BUILD
