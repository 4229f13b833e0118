/*
 * Sorts 32-bit keys with a stable radix sort that also yields the permutation, and scatters
 * records to given positions in parallel. The sort runs within one call, using a temporary table
 * of counters. The scatter jobs share their indices among workers, so two equal destination
 * indices would race for one element.
 */
#include "jobkernels/kernels/WorkStealing.h"

namespace Pelora::Kernels::PELORA_THIS_BUILD {
namespace {

constexpr int kBitsPerDigit = 8;
constexpr int kDigitCount = 1 << kBitsPerDigit;

struct SortHalf {
    uint32_t* keys;
    int32_t* indices;
};

void SortByDigit(SortHalf from, SortHalf to, int32_t count, int shift, int32_t* counters) {
    const auto counterOf = [=](uint32_t key) -> int32_t& { return counters[(key >> shift) % kDigitCount]; };
    for (int digit = 0; digit < kDigitCount; ++digit) counters[digit] = 0;
    for (int32_t index = 0; index < count; ++index) ++counterOf(from.keys[index]);
    // The running sums turn counts into run ends: counts of 2, 0 and 3 become 2, 2 and 5, so digit
    // 2 fills positions 4 down to 2.
    for (int digit = 1; digit < kDigitCount; ++digit) counters[digit] += counters[digit - 1];

    // Each digit's run fills from its end, so walking backward keeps equal keys in order.
    for (int32_t index = count - 1; index >= 0; --index) {
        const uint32_t key = from.keys[index];
        const int32_t position = --counterOf(key);
        to.keys[position] = key;
        to.indices[position] = from.indices[index];
    }
}

void Sort(const RadixSortRecord& job, int32_t count, int32_t* counters) {
    // Both arrays hold twice the number of keys, and the second half is scratch space. The indices
    // start in order and move with their keys, so indices[i] ends as the original position of the
    // key now at i.
    const SortHalf data = {job.keys.elements, job.indices.elements};
    const SortHalf scratch = {data.keys + count, data.indices + count};
#pragma clang loop interleave_count(4)
    for (int32_t index = 0; index < count; ++index) data.indices[index] = index;

    // Each round sorts into the scratch half and back, so the result ends in the first half after
    // four passes. An odd number of passes would leave it in the scratch half.
    for (int shift = 0; shift < 32; shift += 2 * kBitsPerDigit) {
        SortByDigit(data, scratch, count, shift, counters);
        SortByDigit(scratch, data, count, shift + kBitsPerDigit, counters);
    }
}

template <class Element>
void Scatter(const ScatterRecord<Element>& job, WorkRanges* ranges, int32_t worker) {
    ForEachStolenIndex(ranges, worker, [&](int32_t index) {
        job.destination[job.destinationIndices[index]] = job.source[index];
    });
}

}  // namespace

void RadixSortKeysJob(const RadixSortRecord& job) {
    void* counters = engine.malloc(kDigitCount * sizeof(int32_t), alignof(int32_t), Allocator::Temporary);
    const int32_t count = job.indices.length / 2;
    if (count > 0) Sort(job, count, static_cast<int32_t*>(counters));
    engine.free(counters, Allocator::Temporary);
}

void ScatterLightRecordsJob(const ScatterRecord<LightRecord>& job, void*, void*, WorkRanges* ranges,
                            int32_t worker) {
    Scatter(job, ranges, worker);
}

void ScatterByIndexJob(const ScatterRecord<Opaque<8>>& job, void*, void*, WorkRanges* ranges,
                       int32_t worker) {
    Scatter(job, ranges, worker);
}

}  // namespace Pelora::Kernels::PELORA_THIS_BUILD
