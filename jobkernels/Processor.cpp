/*
 * Asks CPUID what the processor supports, translates the answer into the feature word and ranks
 * that word as one level. GetProcessor keeps the first answer, while DecodeFeatures and
 * GetProcessorLevel work on plain values and touch neither the hardware nor the cache.
 */
#include "jobkernels/Processor.h"

#include <cpuid.h>

namespace Pelora::Kernels {
namespace {

using namespace Feature;

// Zero is Vendor::NotQueried, which marks the cache as empty.
constinit Processor cachedProcessor{};

struct Leaf {
    uint32_t eax, ebx, ecx, edx;
};

Leaf ReadLeaf(uint32_t number) {
    Leaf leaf;
    __cpuid_count(number, 0, leaf.eax, leaf.ebx, leaf.ecx, leaf.edx);
    return leaf;
}

// Faults unless the operating system has enabled it, which OSXSAVE reports.
uint32_t ReadExtendedControl() {
    uint32_t low = 0;
    // ECX = 0 selects XCR0; its upper half lands in EDX, which is discarded and therefore listed
    // as clobbered.
    asm volatile("xgetbv" : "=a"(low) : "c"(0) : "edx");
    return low;
}

bool HasAll(uint32_t word, uint32_t bits) {
    return (word & bits) == bits;
}

Vendor DecodeVendor(const Leaf& leaf) {
    // CPUID spreads the vendor's name over EBX, EDX and ECX, in that order.
    const auto spells = [&](uint32_t ebx, uint32_t edx, uint32_t ecx) {
        return leaf.ebx == ebx && leaf.edx == edx && leaf.ecx == ecx;
    };
    if (spells(signature_INTEL_ebx, signature_INTEL_edx, signature_INTEL_ecx)) return Vendor::Intel;
    if (spells(signature_AMD_ebx, signature_AMD_edx, signature_AMD_ecx)) return Vendor::Amd;
    return Vendor::Other;
}

Processor QueryProcessor() {
    const Leaf identity = ReadLeaf(0);
    const uint32_t highestLeaf = identity.eax;
    // Other, not NotQueried, so that even this empty answer counts as cached.
    if (highestLeaf == 0) return {0, Vendor::Other};

    const Leaf basic = ReadLeaf(1);
    // Beyond the highest leaf, Intel processors return the last basic leaf's data, so leaf 7 is
    // read only where it exists.
    const FeatureRegisters registers = {
        .leaf1Ecx = basic.ecx,
        .leaf1Edx = basic.edx,
        .leaf7Ebx = highestLeaf >= 7 ? ReadLeaf(7).ebx : 0,
        .extendedControl = HasAll(basic.ecx, bit_OSXSAVE | bit_AVX) ? ReadExtendedControl() : 0,
    };
    return {DecodeFeatures(registers), DecodeVendor(identity)};
}

}  // namespace

Processor GetProcessor() {
    if (cachedProcessor.vendor == Vendor::NotQueried) cachedProcessor = QueryProcessor();
    return cachedProcessor;
}

uint32_t DecodeFeatures(const FeatureRegisters& registers) {
    constexpr uint32_t kXmmAndYmmState = 0b110;
    const uint32_t ecx = registers.leaf1Ecx;

    uint32_t features = 0;
    if (registers.leaf1Edx & bit_SSE2) features |= kSse2;
    if (ecx & bit_POPCNT) features |= kPopcnt;
    if (ecx & bit_SSE3) features |= kSse3;
    if (ecx & bit_SSSE3) features |= kSsse3;
    if (ecx & bit_SSE4_1) features |= kSse41;
    if (ecx & bit_SSE4_2) features |= kSse42;
    if (ecx & bit_FMA) features |= kFma;
    if (ecx & bit_F16C) features |= kF16c;
    // With only XMM state enabled (0b010) the system would not preserve the upper YMM halves, so
    // both AVX bits stay clear.
    if (HasAll(ecx, bit_OSXSAVE | bit_AVX) && HasAll(registers.extendedControl, kXmmAndYmmState)) {
        features |= kAvx;
        if (registers.leaf7Ebx & bit_AVX2) features |= kAvx2;
    }
    return features;
}

ProcessorLevel GetProcessorLevel(uint32_t features) {
    // In ascending order; a level also needs all that the levels below it need.
    static constexpr uint32_t kNeedsOfLevel[] = {
        kSse2, kSse3, kSse41, kSse42 | kPopcnt, kAvx, kAvx2 | kFma | kF16c};
    int level = 0;
    // Stops at the first unmet need: SSE4.2 without POPCNT ends at 3, Sse41, whatever else is set.
    // The count is cast directly, so the table must follow the order of ProcessorLevel.
    for (const uint32_t needs : kNeedsOfLevel) {
        if (!HasAll(features, needs)) break;
        ++level;
    }
    return static_cast<ProcessorLevel>(level);
}

}  // namespace Pelora::Kernels
