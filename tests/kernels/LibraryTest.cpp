/*
 * Checks the DLL as a binary: its exports and imports, the instructions in each build, the build
 * that the feature word selects, and the binding of engine functions and statics. The expected
 * names and counts come from the listed entries. Changes to the feature word are made on a private
 * copy, while the initialiser test rebinds the shared library and leaves it with working
 * functions.
 */
#include "tests/kernels/FakeEngine.h"
#include "tests/kernels/KernelLibrary.h"
#include "tests/support/ModuleImage.h"
#include "tests/support/Shell.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <thread>

#include <xmmintrin.h>

namespace Pelora::Testing {
namespace {

using namespace Kernels;

const std::string kBuildSuffixes[] = {"_avx2", "_x64_sse2"};

template <class Function>
Function* Export(const std::string& name) {
    return FindExport<Function>(KernelLibrary::Get().Module(), name.c_str());
}

TEST(KernelLibrary, ExportsExactlyItsEntriesAndImportsNothing) {
    std::set<std::string> expected = {"burst.initialize"};
    for (const KernelEntry& entry : ListKernelEntries()) {
        expected.insert(entry.hash);
        for (const std::string& suffix : kBuildSuffixes) {
            expected.insert("burst.initialize.externals." + entry.hash + suffix);
            expected.insert("burst.initialize.statics." + entry.hash + suffix);
        }
    }
    // An entry adds its hash and two initialisers for each of two builds, and the common
    // initialiser comes on top: 61 * 5 + 1 = 306. The set would swallow a hash listed twice, and
    // the count would then fall short.
    ASSERT_EQ(expected.size(), 306u);
    EXPECT_EQ(ListExports(KernelLibrary::Get().Module()), expected);
    EXPECT_TRUE(ListImports(KernelLibrary::Get().Module()).empty());
}

// The linked DLL is read, so that an inline function which the linker took from the wrong build shows.
TEST(KernelLibrary, OnlyTheAvx2BuildHoldsAvxInstructionsAndNothingElseCallsIt) {
    const Bytes listing = CaptureShell("llvm-objdump --disassemble --demangle --no-show-raw-insn " +
                                       Quote(KernelLibrary::Path()));
    std::istringstream lines(std::string(listing.begin(), listing.end()));
    const auto namesAvx2Build = [](const std::string& text) {
        return text.find("Kernels::Avx2::") != std::string::npos;
    };

    std::string function;
    int avxInstructions = 0;
    int otherInstructions = 0;
    for (std::string line; std::getline(lines, line);) {
        // A header such as "0000000180001000 <name>:" names the function for the instructions
        // after it. Its first word has no colon, so the check below skips the header itself, as it
        // does blank lines.
        if (line.ends_with(">:")) function = line;
        std::string address, mnemonic;
        std::istringstream(line) >> address >> mnemonic;
        if (function.empty() || !address.ends_with(':')) continue;

        const bool isAvx = mnemonic.starts_with('v');
        if (namesAvx2Build(function)) {
            avxInstructions += isAvx;
            // These prefixes are the fused multiply-adds, which round once instead of twice and so
            // could make the results of the two builds differ.
            ASSERT_FALSE(mnemonic.starts_with("vfm") || mnemonic.starts_with("vfnm")) << function << line;
        } else {
            ++otherInstructions;
            const bool isBranch = mnemonic.starts_with("call") || mnemonic.starts_with('j');
            ASSERT_FALSE(isAvx || (isBranch && namesAvx2Build(line))) << function << line;
        }
    }
    // Without these minimums an empty listing would pass, as the loop would find nothing to
    // reject.
    EXPECT_GT(avxInstructions, 1000);
    EXPECT_GT(otherInstructions, 1000);
}

// An export is expected to be an indirect jump through a slot that holds the chosen function's
// address. The distance counts from the end of the instruction: a stored 0x100 puts the slot at
// jump + 0x106.
void ExpectEntriesLeadTo(const KernelLibrary& library, const std::string& build) {
    constexpr int kJumpSize = 6;  // FF 25, then the distance to the slot
    for (const auto& [hash, kernel] : ListKernelEntries()) {
        const auto* jump = FindExport<const char>(library.Module(), hash.c_str());
        int32_t distance = 0;
        std::memcpy(&distance, jump + 2, sizeof(distance));
        void* const* slot = reinterpret_cast<void* const*>(jump + kJumpSize + distance);
        // The leading space and the opening parenthesis pin the whole name, so that TweenFloat
        // can't match TweenFloat2.
        ASSERT_EQ(*slot, library.FindSymbol(" Pelora::Kernels::" + build + "::" + kernel + "(")) << kernel;
    }
}

TEST(KernelLibrary, TheFeatureWordChoosesTheBuildOfEveryEntry) {
    const KernelLibrary& library = KernelLibrary::Get();
    ExpectEntriesLeadTo(library, CanRunAvx2Build() ? "Avx2" : "Sse2");

    const KernelLibrary copy(kSse2Features);
    // Three words each lack bits of 0xC7B4 and must fall back: 0x87B4 lacks 0x4000, 0x47B4 lacks
    // 0x8000 and 0xC1B4 lacks 0x600. Extra bits, as in 0xFFFFFFFF, must not matter.
    const std::pair<uint32_t, const char*> cases[] = {{0, "Sse2"},      {0xC7B4, "Avx2"},
                                                      {0x87B4, "Sse2"}, {0xFFFFFFFF, "Avx2"},
                                                      {0x47B4, "Sse2"}, {0xC1B4, "Sse2"}};
    for (const auto& [features, build] : cases) {
        SCOPED_TRACE(features);
        copy.PretendFeatures(features);
        ExpectEntriesLeadTo(copy, build);
    }
}

std::vector<std::string> askedNames;

// Only the last of 61 passes gets working answers.
void* ResolveLate(const char* name) {
    // Recorded before the size is tested, so the 661st request is the first to be answered: 60
    // passes of 11 names get null.
    askedNames.emplace_back(name);
    return askedNames.size() > 660 ? ResolveEngineFunction(name) : nullptr;
}

TEST(KernelLibrary, InitializersBindInOrderAndTheLastAnswersStand) {
    const std::vector<std::string> names = ListEngineFunctionNames();
    Export<Initializer>("burst.initialize")(ResolveLate);
    ASSERT_EQ(askedNames.size(), 671u);
    for (size_t call = 0; call < askedNames.size(); ++call) ASSERT_EQ(askedNames[call], names[call % 11]);
    KERNEL(RadixSortKeysJob)({});  // calls two of them

    auto& axisRotation =
        *static_cast<Quaternion*>(KernelLibrary::Get().FindSymbol("::ProjectorAxisRotation"));
    for (const KernelEntry& entry : ListKernelEntries()) {
        for (const std::string& suffix : kBuildSuffixes) {
            // With 671 names filled in, ResolveLate is past its limit and answers at once, and the
            // new requests start at index 671.
            askedNames.assign(671, "");
            Export<Initializer>("burst.initialize.externals." + entry.hash + suffix)(ResolveLate);
            ASSERT_EQ(std::vector(askedNames.begin() + 671, askedNames.end()), names);
            // Cleared so that the value can only come from the initialiser called next. The
            // expected x is minus the sine of 45 degrees.
            axisRotation = {};
            Export<void()>("burst.initialize.statics." + entry.hash + suffix)();
            ASSERT_EQ(axisRotation.x, -0.70710677f);
        }
    }
}

TEST(KernelLibrary, RuntimeEntriesActOnTheCallingThread) {
    EXPECT_EQ(KERNEL(RuntimeProbe)(), 1);

    // The MXCSR bits for flush to zero (0x8000), truncation (0x6000), the six exception masks
    // (0x1F80) and denormals as zero (0x40).
    static constexpr uint32_t kFlushAndTruncate = 0xFFC0;
    // A separate thread keeps the changed mode away from later tests. Loading reserved bits into
    // MXCSR faults, so the kernel has to drop the upper half.
    std::jthread([] {
        KERNEL(SetFloatingPointControl)(0xABCD0000 | kFlushAndTruncate);  // with reserved bits
        EXPECT_EQ(_mm_getcsr(), kFlushAndTruncate);
        EXPECT_EQ(KERNEL(GetFloatingPointControl)(), kFlushAndTruncate);
    }).join();
    // The mask leaves out the sticky exception flags in bits 0 to 5, which earlier arithmetic on
    // this thread may have set.
    EXPECT_EQ(KERNEL(GetFloatingPointControl)() & kFlushAndTruncate, 0x1F80u);
}

}  // namespace
}  // namespace Pelora::Testing
