/*
 * Tests the kernels' building blocks directly. The elementary functions are measured against the
 * standard library in double precision, the processor level against made-up register values, and
 * the baked curve against values worked out by hand. The last two are tables of cases, where a row
 * usually differs from its neighbours in one condition.
 */
#include "jobkernels/Elementary.h"
#include "jobkernels/Processor.h"
#include "jobkernels/kernels/BakedCurve.h"
#include "tests/kernels/Geometry.h"

namespace Pelora::Testing {
namespace {

using namespace Kernels;

// Floats of every size and both signs, the special ones, and those around multiples of pi / 2.
std::vector<float> ListArguments() {
    std::vector<float> arguments = {0,      -0.0f,          0.5f,      1,          -1,
                                    1e-45f, 0x1.f37c8ap95f, kInfinity, -kInfinity, kNan};
    // The counter has 64 bits because a 32-bit one would wrap before it could pass UINT32_MAX. The
    // odd stride varies the low bits as well, over about 524,000 patterns.
    for (uint64_t bits = 0; bits <= UINT32_MAX; bits += 8191) {
        arguments.push_back(std::bit_cast<float>(static_cast<uint32_t>(bits)));
    }
    for (int step = 1; step < 20000; ++step) {
        arguments.push_back(static_cast<float>(step * std::numbers::pi / 2));
        // Runs from 9999 steps of 2^-24 above 1 to as many below, and is exactly 1 at step 10000.
        // The logarithm crosses zero there, and the arc cosine turns to NaN above it.
        arguments.push_back(1 - static_cast<float>(step - 10000) * 0x1p-24f);
    }
    return arguments;
}

TEST(KernelElementary, IsWithinOneUnitInTheLastPlace) {
    const struct {
        const char* name;
        float (*function)(float);
        double (*reference)(double);
    } cases[] = {{"sine", Sine, std::sin},
                 {"cosine", Cosine, std::cos},
                 {"tangent", Tangent, std::tan},
                 {"arc cosine", ArcCosine, std::acos},
                 {"logarithm", NaturalLogarithm, std::log}};
    const std::vector<float> arguments = ListArguments();
    for (const auto& [name, function, reference] : cases) {
        for (const float x : arguments) {
            const double exact = reference(x);
            const float result = function(x);
            // Passes when the exact value lies strictly between the result's two float neighbours.
            // Equality is needed for infinite results, such as the logarithm of 0, which have no
            // neighbour beyond them.
            const bool isClose = result == exact || (std::nextafter(result, -kInfinity) < exact &&
                                                     exact < std::nextafter(result, kInfinity));
            ASSERT_TRUE(std::isnan(exact) ? std::isnan(result) : isClose)
                << name << " of " << x << " is " << result;
        }
    }
}

TEST(KernelProcessor, LevelFollowsTheRegisters) {
    constexpr uint32_t kEcx = 0x38981201;  // F16C, AVX, OSXSAVE, POPCNT, SSE4.2, SSE4.1, FMA, SSSE3, SSE3
    constexpr uint32_t kEdx = 1 << 26;
    constexpr uint32_t kEbx = 1 << 5;
    // Clears a single ECX bit, so each such row shows what one missing feature costs.
    const auto without = [](int bit) { return FeatureRegisters{kEcx & ~(1u << bit), kEdx, kEbx, 7}; };
    const struct {
        FeatureRegisters registers;
        uint32_t features;
        ProcessorLevel level;
    } cases[] = {
        {{kEcx, kEdx, kEbx, 7}, 0xC7F4, ProcessorLevel::Avx2},
        {without(9), 0xC7B4, ProcessorLevel::Avx2},
        {without(12), 0x87F4, ProcessorLevel::Avx},
        {without(29), 0x47F4, ProcessorLevel::Avx},
        {{kEcx, kEdx, 0, 7}, 0xC3F4, ProcessorLevel::Avx},
        {{kEcx, kEdx, kEbx, 3}, 0xC1F4, ProcessorLevel::Sse42},  // the system does not save YMM
        {without(27), 0xC1F4, ProcessorLevel::Sse42},
        {without(28), 0xC1F4, ProcessorLevel::Sse42},
        {without(23), 0xC7F0, ProcessorLevel::Sse41},
        {without(20), 0xC6F4, ProcessorLevel::Sse41},
        {without(19), 0xC774, ProcessorLevel::Sse3},
        {without(0), 0xC7D4, ProcessorLevel::Sse2},
        {{kEcx, 0, kEbx, 7}, 0xC7E4, ProcessorLevel::None},
    };
    for (const auto& [registers, features, level] : cases) {
        EXPECT_EQ(DecodeFeatures(registers), features);
        // The level needs the lower steps too, not just the highest feature: clearing bit 0 only
        // takes 0xC7F4 to 0xC7D4, yet the level falls from Avx2 to Sse2. Clearing bit 9 changes
        // the features and leaves the level alone.
        EXPECT_EQ(GetProcessorLevel(features), level) << std::hex << features;
    }
}

TEST(KernelBakedCurve, WrapsOnEachSideByItsOwnMode) {
    using enum WrapMode;
    // The samples lie at 0, 0.5 and 1, with straight lines between them, so 0.25 gives 15 and 0.75
    // gives 30.
    const float samples[] = {10, 20, 40};
    const struct {
        float x;
        WrapMode preWrap, postWrap;
        float value;
    } cases[] = {
        {-0.25f, Loop, Clamp, 30},    {-3.25f, Loop, Clamp, 30},    {-1, Loop, Clamp, 40},
        {-0.25f, PingPong, Loop, 15}, {-1.25f, PingPong, Loop, 30}, {-0.25f, Clamp, Loop, 10},
        {1, Loop, Loop, 40},          {1.25f, Clamp, Loop, 15},     {1e20f, Clamp, Loop, 10},
        {1.25f, Loop, PingPong, 30},  {2.25f, Loop, PingPong, 15},  {1.25f, Loop, WrapMode{8}, 40},
    };
    for (const auto& [x, preWrap, postWrap, value] : cases) {
        // Looping takes -0.25 to 0.75, hence 30, while ping-pong mirrors it to 0.25, hence 15.
        // Whole numbers differ by side: -1 and 1 give the last sample, but 1e20 gives the first.
        // The unlisted mode 8 acts as a clamp.
        EXPECT_EQ(Sse2::SampleBakedCurve({{samples, 3}, preWrap, postWrap}, x), value) << x;
    }
    for (const float x : {kNan, kInfinity, -kInfinity}) {
        EXPECT_TRUE(std::isnan(Sse2::SampleBakedCurve({{samples, 3}, Loop, Loop}, x)));
        // A lone sample is returned whatever the position, even for NaN, where a longer curve
        // gives NaN.
        EXPECT_EQ(Sse2::SampleBakedCurve({{samples, 1}, Loop, Loop}, x), 10);
    }
}

}  // namespace
}  // namespace Pelora::Testing
