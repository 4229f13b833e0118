#include "jobkernels/Elementary.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <numbers>

namespace Pelora::Kernels {
namespace {

using std::numbers::pi;

constexpr float kInfinity = std::numeric_limits<float>::infinity();
constexpr float kNotANumber = std::numeric_limits<float>::quiet_NaN();

// The coefficients of a power series that starts with 1; ratio(n) is the n-th over the one before it.
template <std::size_t count>
consteval std::array<double, count> MakeSeries(auto ratio) {
    std::array<double, count> series{1};
    for (std::size_t n = 1; n < count; ++n) series[n] = series[n - 1] * ratio(static_cast<double>(n));
    return series;
}

// Series in the square of the argument, each long enough for an error below 1e-10 where it is used.
constexpr auto kSineSeries = MakeSeries<6>([](double n) { return -1 / (2 * n * (2 * n + 1)); });
constexpr auto kCosineSeries = MakeSeries<7>([](double n) { return -1 / (2 * n * (2 * n - 1)); });
constexpr auto kArcSineSeries =
    MakeSeries<14>([](double n) { return (2 * n - 1) * (2 * n - 1) / (2 * n * (2 * n + 1)); });
constexpr auto kAreaTangentSeries = MakeSeries<7>([](double n) { return (2 * n - 1) / (2 * n + 1); });

template <std::size_t count>
double Evaluate(const std::array<double, count>& series, double x) {
    const double square = x * x;
    double sum = series[count - 1];
    for (std::size_t n = count - 1; n > 0; --n) sum = sum * square + series[n - 1];
    return sum;
}

// Whole quarter turns, of which only the two lowest bits count, and a rest of at most pi / 4.
struct ReducedAngle {
    uint32_t quarterTurns;
    double rest;
};

// 128 bits of 2 / pi, from the one that is worth 2 once the number is multiplied by 2^exponent. The bits
// before it would add only whole turns.
__uint128_t ReadTwoOverPi(int exponent) {
    static constexpr uint64_t kBits[] = {0, 0xA2F9836E4E441529, 0xFC2757D1F534DDC0, 0xDB6295993C439041,
                                         0xFE5163ABDEBBC561};
    const auto firstBit = static_cast<unsigned>(exponent + 62);
    const uint64_t* words = kBits + firstBit / 64;
    const unsigned shift = firstBit % 64;
    const __uint128_t head = __uint128_t{words[0]} << 64 | words[1];
    return head << shift | __uint128_t{words[2]} >> (64 - shift);
}

// In integers, so that huge angles and those next to a multiple of pi / 2 lose nothing.
ReducedAngle Reduce(float radians) {
    const float magnitude = __builtin_fabsf(radians);
    if (magnitude <= pi / 4) return {0, radians};
    if (!(magnitude < kInfinity)) return {0, kNotANumber};

    const auto bits = std::bit_cast<uint32_t>(magnitude);
    const uint32_t mantissa = (bits & 0x7FFFFF) | 0x800000;
    const int exponent = static_cast<int>(bits >> 23) - 150;
    auto turn = static_cast<uint64_t>(mantissa * ReadTwoOverPi(exponent) >> 64);  // 2^64 is a whole one
    if (radians < 0) turn = -turn;

    constexpr uint64_t kEighthTurn = uint64_t{1} << 61;
    const auto rest = static_cast<int64_t>(turn << 2);
    return {static_cast<uint32_t>((turn + kEighthTurn) >> 62),
            static_cast<double>(rest) * (pi / 2 * 0x1p-64)};
}

double SineOf(ReducedAngle angle) {
    const double value = angle.quarterTurns & 1 ? Evaluate(kCosineSeries, angle.rest)
                                                : angle.rest * Evaluate(kSineSeries, angle.rest);
    return angle.quarterTurns & 2 ? -value : value;
}

double CosineOf(ReducedAngle angle) {
    return SineOf({angle.quarterTurns + 1, angle.rest});
}

// For magnitudes up to a half.
double SmallArcSine(double x) {
    return x * Evaluate(kArcSineSeries, x);
}

}  // namespace

float Sine(float radians) {
    return static_cast<float>(SineOf(Reduce(radians)));
}

float Cosine(float radians) {
    return static_cast<float>(CosineOf(Reduce(radians)));
}

float Tangent(float radians) {
    const ReducedAngle angle = Reduce(radians);
    return static_cast<float>(SineOf(angle) / CosineOf(angle));
}

float ArcCosine(float x) {
    const double magnitude = __builtin_fabsf(x);
    if (magnitude <= 0.5) return static_cast<float>(pi / 2 - SmallArcSine(x));
    const double angle = 2 * SmallArcSine(__builtin_sqrt((1 - magnitude) / 2));
    return static_cast<float>(x < 0 ? pi - angle : angle);
}

float NaturalLogarithm(float x) {
    if (x == 0) return -kInfinity;
    if (x == kInfinity) return x;
    if (!(x > 0)) return kNotANumber;

    // x = mantissa * 2^exponent, with the mantissa within a factor of sqrt(2) of 1.
    const int64_t exponent = (std::bit_cast<int64_t>(x * std::numbers::sqrt2) >> 52) - 1023;
    const double mantissa = x * std::bit_cast<double>((1023 - exponent) << 52);
    const double s = (mantissa - 1) / (mantissa + 1);
    return static_cast<float>(static_cast<double>(exponent) * std::numbers::ln2 +
                              2 * s * Evaluate(kAreaTangentSeries, s));
}

}  // namespace Pelora::Kernels
