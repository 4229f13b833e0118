/*
 * Counts, measures and on request fails the heap allocations of hooked modules. Attach points a
 * module's imports at small lambdas that pass through Record or Forget before or after the real
 * msvcrt function. Both work on one process-wide ledger: atomics hold the counters and the failure
 * countdown, and a mutex guards the map from block to size.
 */
#include "tests/support/AllocationWatch.h"

#include "tests/support/Hooks.h"

#include <atomic>
#include <memory_resource>
#include <mutex>
#include <unordered_map>

namespace Pelora::Testing::AllocationWatch {
namespace {

// The watch's own records must not come from the heap functions that it hooks.
class ProcessHeap final : public std::pmr::memory_resource {
    // The requested alignment is ignored; HeapAlloc's own alignment is enough for the map's nodes.
    void* do_allocate(size_t size, size_t) override { return HeapAlloc(GetProcessHeap(), 0, size); }
    void do_deallocate(void* block, size_t, size_t) override { HeapFree(GetProcessHeap(), 0, block); }
    bool do_is_equal(const memory_resource& other) const noexcept override { return this == &other; }
};

struct Ledger {
    // Declared before the map, which allocates through it.
    ProcessHeap heap;
    std::mutex mutex;
    std::pmr::unordered_map<void*, size_t> sizes{&heap};
    std::atomic<uint64_t> allocationCount = 0;
    std::atomic<int64_t> liveBytes = 0;
    std::atomic<int64_t> untilFailure = 0;
    std::atomic<DWORD> reprievedThread = 0;
    // From a failure to its next release. Its first exception gives a thread state that it keeps for life.
    std::atomic<DWORD> throwingThread = 0;
};

Ledger& ledger = *new Ledger;  // never destroyed: the hooks run until the process ends

template <class Function>
Function* Real(const char* name) {
    return FindExport<Function>(GetModuleHandleW(L"msvcrt.dll"), name);
}

const auto realMalloc = Real<void*(size_t)>("malloc");
const auto realCalloc = Real<void*(size_t, size_t)>("calloc");
const auto realRealloc = Real<void*(void*, size_t)>("realloc");
const auto realAlignedMalloc = Real<void*(size_t, size_t)>("_aligned_malloc");
const auto realFree = Real<void(void*)>("free");
const auto realAlignedFree = Real<void(void*)>("_aligned_free");

template <class Allocate>
void* Record(size_t size, Allocate allocate) {
    // Counts attempts, so failed and reprieved calls are included.
    ++ledger.allocationCount;
    const bool mayFail = ledger.untilFailure > 0 && ledger.reprievedThread != GetCurrentThreadId();
    // After FailAllocation(3) two calls bring the countdown to 2 and 1 and succeed; the third
    // reaches 0 and gets null. The test for exactly 0 lets one of several racing threads fail.
    if (mayFail && --ledger.untilFailure == 0) {
        ledger.throwingThread = GetCurrentThreadId();
        return nullptr;
    }
    // Runs before the lock is taken, because for realloc it calls Forget, which locks the same
    // mutex. An injected failure returns earlier, so realloc's old block stays valid and recorded.
    void* block = allocate();
    if (ledger.throwingThread == GetCurrentThreadId()) return block;
    std::lock_guard hold(ledger.mutex);
    if (block && ledger.sizes.emplace(block, size).second) ledger.liveBytes += static_cast<int64_t>(size);
    return block;
}

void* Forget(void* block) {
    if (ledger.throwingThread == GetCurrentThreadId()) ledger.throwingThread = 0;
    std::lock_guard hold(ledger.mutex);
    // Null and blocks from before Attach have no entry and change no total.
    if (const auto entry = ledger.sizes.extract(block))
        ledger.liveBytes -= static_cast<int64_t>(entry.mapped());
    return block;
}

}  // namespace

void Attach(HMODULE module) {
    // The plus turns the lambda into a plain function pointer, from which HookImport can deduce
    // its type.
    HookImport(module, "malloc", +[](size_t size) { return Record(size, [&] { return realMalloc(size); }); });
    HookImport(
        module, "calloc", +[](size_t count, size_t size) {
            return Record(count * size, [&] { return realCalloc(count, size); });
        });
    HookImport(
        module, "realloc", +[](void* block, size_t size) {
            return Record(size, [&] { return realRealloc(Forget(block), size); });
        });
    HookImport(
        module, "_aligned_malloc", +[](size_t size, size_t alignment) {
            return Record(size, [&] { return realAlignedMalloc(size, alignment); });
        });
    // Forget runs before the real release. Afterwards another thread could be given the same
    // address, and its new record would be erased instead.
    HookImport(module, "free", +[](void* block) { realFree(Forget(block)); });
    HookImport(module, "_aligned_free", +[](void* block) { realAlignedFree(Forget(block)); });
}

uint64_t AllocationCount() {
    return ledger.allocationCount;
}

int64_t LiveBlockCount() {
    std::lock_guard hold(ledger.mutex);
    return std::ssize(ledger.sizes);
}

int64_t LiveBytes() {
    return ledger.liveBytes;
}

void FailAllocation(int64_t number) {
    ledger.untilFailure = number;
}

bool IsFailurePending() {
    return ledger.untilFailure > 0;
}

Reprieve::Reprieve() {
    ledger.reprievedThread = GetCurrentThreadId();
}

Reprieve::~Reprieve() {
    // Zero is no thread's id, so failures apply to all threads again.
    ledger.reprievedThread = 0;
}

}  // namespace Pelora::Testing::AllocationWatch
