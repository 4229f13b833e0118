#pragma once

#include <cstdint>

namespace Pelora::Kernels {

// The bits of the feature word.
namespace Feature {
constexpr uint32_t kPopcnt = 1 << 2;
constexpr uint32_t kSse2 = 1 << 4;
constexpr uint32_t kSse3 = 1 << 5;
constexpr uint32_t kSsse3 = 1 << 6;
constexpr uint32_t kSse41 = 1 << 7;
constexpr uint32_t kSse42 = 1 << 8;
constexpr uint32_t kAvx = 1 << 9;
constexpr uint32_t kAvx2 = 1 << 10;
constexpr uint32_t kFma = 1 << 14;
constexpr uint32_t kF16c = 1 << 15;
}  // namespace Feature

enum class Vendor : uint32_t { NotQueried, Intel, Amd, Other };

enum class ProcessorLevel { None, Sse2, Sse3, Sse41, Sse42, Avx, Avx2 };

// What the processor says of itself; zero where it has no such leaf or register.
struct FeatureRegisters {
    uint32_t leaf1Ecx;
    uint32_t leaf1Edx;
    uint32_t leaf7Ebx;
    uint32_t extendedControl;  // XCR0: the registers that the operating system saves
};

struct Processor {
    uint32_t features;
    Vendor vendor;
};

// Asks the processor the first time only. Not for several threads at once.
Processor GetProcessor();

uint32_t DecodeFeatures(const FeatureRegisters& registers);
ProcessorLevel GetProcessorLevel(uint32_t features);

}  // namespace Pelora::Kernels
