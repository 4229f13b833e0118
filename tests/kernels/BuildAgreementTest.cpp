/*
 * Holds the AVX2 build of the kernels to the same bits as the SSE2 build, with NaNs of different
 * bits counted as equal. Plain functions are called through RandomCall on two copies of the same
 * random words, and jobs run on two workloads made with the same arguments. What is compared
 * afterwards is the memory itself, so results written through references count too.
 */
#include "tests/kernels/Workload.h"

#include <algorithm>

namespace Pelora::Testing {
namespace {

using namespace Kernels;

// Which NaN comes out depends on the order of the operands, which the compiler is free to choose.
bool AreSameFloat(uint32_t a, uint32_t b) {
    return a == b || (std::isnan(std::bit_cast<float>(a)) && std::isnan(std::bit_cast<float>(b)));
}

// One call with random arguments. Each lives in a row of words, and the result in the last.
class RandomCall {
public:
    RandomCall(Random& random, Floats kind) {
        for (uint32_t& word : words_) word = std::bit_cast<uint32_t>(DrawFloat(random, kind));
    }

    // Pairs each parameter with a row by its position, so one template serves kernels of any
    // signature that fits the rows.
    template <class Result, class... Parameters>
    void Make(Result (*kernel)(Parameters...)) {
        [&]<size_t... rows>(std::index_sequence<rows...>) {
            if constexpr (std::is_void_v<Result>) {
                kernel(Argument<Parameters>(rows)...);
            } else {
                // The cast to float gives bool and integer results the same form as float ones. A
                // void kernel leaves this word as it was drawn, which is equal in both copies.
                words_.back() =
                    std::bit_cast<uint32_t>(static_cast<float>(kernel(Argument<Parameters>(rows)...)));
            }
        }(std::index_sequence_for<Parameters...>());
    }

    bool operator==(const RandomCall& other) const {
        return std::ranges::equal(words_, other.words_, AreSameFloat);
    }

private:
    static constexpr size_t kWordsPerRow = 7;

    template <class Parameter>
    Parameter Argument(size_t row) {
        // Rows begin seven words apart, so the third parameter starts at word 14 and a record may
        // fill up to seven floats without touching the next row.
        uint32_t& word = words_[row * kWordsPerRow];
        if constexpr (std::is_integral_v<Parameter> || std::is_enum_v<Parameter>) {
            // Keeps integers and enumerators within 0 to 3.
            return static_cast<Parameter>(word % 4);
        } else {
            // A reference parameter is bound to the words themselves, so what the kernel writes
            // there stays for the comparison.
            return reinterpret_cast<std::remove_reference_t<Parameter>&>(word);
        }
    }

    std::array<uint32_t, 15 * kWordsPerRow> words_;
};

class BuildAgreement : public testing::Test {
protected:
    void SetUp() override {
        if (!CanRunAvx2Build()) GTEST_SKIP() << "this processor has no AVX2";
    }

    // Against the kernel's first entry, so that a second one is held to it as well.
    template <class Function>
    void CompareEntry(const char* hash, const std::string& kernel) {
        if (kernel.ends_with("Job") || kernel.starts_with("Tween") || kernel.ends_with("Control")) return;
        Function* first = sse2_.FindKernel<Function>(kernel);
        Function* second = FindExport<Function>(avx2_.Module(), hash);
        for (int round = 0; round < 3000; ++round) {
            RandomCall a(random_, round % 2 ? Floats::Wild : Floats::Tame);
            // The copy must precede both calls, since a kernel may overwrite its arguments.
            RandomCall b = a;
            a.Make(first);
            b.Make(second);
            ASSERT_TRUE(a == b) << kernel << " in round " << round;
        }
    }

    KernelLibrary sse2_{kSse2Features};
    KernelLibrary avx2_{kAvx2Features};
    Random random_;
};

TEST_F(BuildAgreement, FunctionsGiveTheSameBits){
#define COMPARE_ENTRY(slot, hash, Kernel) CompareEntry<Signature::Kernel>(hash, #Kernel);
    PELORA_KERNEL_ENTRIES(COMPARE_ENTRY)}

TEST_F(BuildAgreement, JobsGiveTheSameBits) {
    for (const Floats kind : {Floats::Tame, Floats::Wild}) {
        for (const int32_t size : {1, 45, 1403}) {
            const Workload a(size, kind, {});
            const Workload b(size, kind, {});
            for (const Workload::Job& job : a.Jobs()) job.bind(sse2_)();
            for (const Workload::Job& job : b.Jobs()) job.bind(avx2_)();
            for (size_t index = 0; index < a.Arrays().size(); ++index) {
                // Compared once all jobs have run, so a failure names an array and not a job.
                // Arrays without floats must match word for word, with no allowance for NaN.
                const auto& [words, holdsFloats] = a.Arrays()[index];
                const auto& otherWords = b.Arrays()[index].words;
                ASSERT_TRUE(holdsFloats ? std::ranges::equal(words, otherWords, AreSameFloat)
                                        : words == otherWords)
                    << "array " << index << " at size " << size;
            }
        }
    }
}

}  // namespace
}  // namespace Pelora::Testing
