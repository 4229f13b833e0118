/*
 * Checks the tween kernels, which sample a baked curve, move from origin to target by the sample
 * and then blend the current value toward the result. One table serves the four value widths
 * through EndingIn, and the color test adds the mix with a base color.
 */
#include "tests/kernels/Geometry.h"
#include "tests/kernels/KernelLibrary.h"

namespace Pelora::Testing {
namespace {

using namespace Kernels;

// The NaN lies beyond the curve's end.
constexpr float kSamples[] = {0.25f, 0.5f, 2, kNan};

// Zero but for its last component, which only a kernel that takes in all of them can see.
template <class Value>
Value EndingIn(float last) {
    // The bit cast needs a Value made up wholly of floats, with no padding.
    std::array<float, sizeof(Value) / 4> components{};
    components.back() = last;
    return std::bit_cast<Value>(components);
}

template <class Value>
void ExpectTweens(SingleJob<TweenRecord<Value>>* kernel) {
    // Progress 153 is 0.6 of 255 and falls 0.2 past the middle of three samples: 0.5 + 0.2 * 1.5 =
    // 0.8, so the value is 1 + 4 * 0.8 = 4.2.
    const struct {
        float target;
        uint8_t progress;
        int32_t sampleCount;
        float current, blend, result;
    } cases[] = {
        {5, 0, 3, 0, 1, 2},
        {5, 255, 3, 0, 1, 9},
        {5, 153, 3, 0, 1, 4.2f},
        {5, 153, 1, 0, 1, 2},
        {5, 0, 3, 10, 0.25f, 8},
        {1.0004f, 0, 3, 0, 1, 1.0004f},  // origin and target are too close for the curve
        {5, 0, 3, 2.0004f, 0, 2},        // the current value snaps
        {5, 0, 3, 2.0006f, 0, 2.0006f},
    };
    for (const auto& c : cases) {
        // The second element must still be -1 afterwards, which shows that the kernel writes one
        // value only. The NaN passed first is the base, which must not affect these results.
        std::array<Value, 2> out = {EndingIn<Value>(-1), EndingIn<Value>(-1)};
        kernel({EndingIn<Value>(kNan),
                EndingIn<Value>(1),
                EndingIn<Value>(c.target),
                c.progress,
                {{kSamples, c.sampleCount}},
                EndingIn<Value>(c.current),
                c.blend,
                {out.data()}});
        EXPECT_TRUE(Near(out, {EndingIn<Value>(c.result), EndingIn<Value>(-1)})) << &c - cases;
    }
}

TEST(TweenKernels, FollowTheCurveAndSnapAtTheEnd) {
    ExpectTweens(KERNEL(TweenFloat));
    ExpectTweens(KERNEL(TweenFloat2));
    ExpectTweens(KERNEL(TweenFloat3));
    ExpectTweens(KERNEL(TweenFloat4));
}

TEST(TweenKernels, AColorBlendsWithItsBase) {
    // The curve ends at 2, which takes the target to (2, 4, 6, 8), and blending from zero by 0.5
    // halves what comes out. Add gives 4 + 2 * 0.25 = 4.5 for the first component, hence 2.25;
    // Interpolate gives 4 + (2 - 4) * 0.25 = 3.5, hence 1.75. A base almost equal to the tweened
    // color, or an unknown mode, leaves that color as it is.
    const struct {
        ColorBlendMode mode;
        Vector4 base, result;
    } cases[] = {
        {ColorBlendMode::Add, {4, 0, 4, 0}, {2.25f, 0.5f, 2.75f, 1}},
        {ColorBlendMode::Interpolate, {4, 0, 4, 0}, {1.75f, 0.5f, 2.25f, 1}},
        {ColorBlendMode::Interpolate, {2.0004f, 4, 6, 8}, {1, 2, 3, 4}},
        {ColorBlendMode{3}, {4, 0, 4, 0}, {1, 2, 3, 4}},
    };
    for (const auto& [mode, base, result] : cases) {
        Vector4 out;
        KERNEL(TweenColor)({{base, {}, {1, 2, 3, 4}, 255, {{kSamples, 3}}, {}, 0.5f, {&out}}, mode, 0.25f});
        EXPECT_TRUE(Near(out, result));
    }
}

}  // namespace
}  // namespace Pelora::Testing
