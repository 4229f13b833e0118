#pragma once

// The DLL imports nothing, so these stand in for the C library's. They work in double precision and
// round once, which keeps them within one unit in the last place for every argument. Both builds of the
// kernels call this one SSE2 copy.

namespace Pelora::Kernels {

float Sine(float radians);
float Cosine(float radians);
float Tangent(float radians);
float ArcCosine(float x);
float NaturalLogarithm(float x);

}  // namespace Pelora::Kernels
