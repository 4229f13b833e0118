/*
 * Stands in for the engine that the kernels call back into. Kernels get their addresses by name
 * from ResolveEngineFunction, and those functions read the fake transforms, count allocations or
 * hand out work. RunWorkers supplies the threads and the queue, whose pointer comes back through
 * GetWorkStealingRange. A wrong call is reported as a test failure.
 */
#include "tests/kernels/FakeEngine.h"

#include "tests/kernels/Geometry.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>

namespace Pelora::Testing {
namespace {

using namespace Kernels;

constexpr int32_t kTemporaryAllocator = 2;

AllocatorCalls allocatorCalls;

// Derives from WorkRanges because a kernel is given the base pointer, while GetWorkStealingRange
// takes the same pointer as a WorkQueue.
struct WorkQueue : WorkRanges {
    int32_t count;
    Schedule schedule;
    std::atomic<int32_t> nextRange = -1;
};

void Abort() {
    ADD_FAILURE() << "a kernel aborted";
}

bool GetWorkStealingRange(WorkQueue* queue, int32_t worker, int32_t* begin, int32_t* end) {
    if (worker < 0 || worker >= queue->schedule.workerCount) ADD_FAILURE() << "no worker " << worker;
    // The atomic increment gives each range to one worker, whichever asks first.
    const int32_t range = queue->nextRange++;
    if (range < 0) {  // the first range is an inverted one, which holds nothing
        *begin = queue->count + 1;
        *end = queue->count;
        return true;
    }
    *begin = range * queue->schedule.indicesPerRange;
    *end = std::min(*begin + queue->schedule.indicesPerRange, queue->count);
    // With 10 indices in ranges of 3, the calls give 0-3, 3-6, 6-9 and 9-10; the next has begin 12
    // and end 10, and returns false.
    return *begin < *end;
}

const void* GetSortedToUserIndex(const FakeTransformArray* array) {
    return array->userIndices.data();
}

const void* GetSortedTransformAccess(const FakeTransformArray* array) {
    return array->handles.data();
}

// The second half of a handle is used, so that all of it must have been copied.
template <auto member, class Value>
void GetProperty(const FakeTransform* const* handle, Value* out) {
    *out = handle[1]->*member;
}

// For unit vectors, which is all that the kernels pass.
void Slerp(const Vector3* a, const Vector3* b, float t, Vector3* out) {
    // Rounding can take the dot product of unit vectors just past 1, where acos gives NaN. Nearly
    // equal vectors return the first one, as the sine below would be close to zero.
    const double angle = std::acos(std::clamp(Dot(*a, *b), -1.0, 1.0));
    *out = angle < 1e-6 ? Point(*a)
                        : (Point(*a) * std::sin(angle * (1 - t)) + Point(*b) * std::sin(angle * t)) *
                              (1 / std::sin(angle));
}

void* Malloc(int64_t size, int32_t alignment, int32_t allocator) {
    EXPECT_EQ(std::tuple(size, alignment, allocator), std::tuple(1024, 4, kTemporaryAllocator));
    ++allocatorCalls.allocations;
    // Filled with a nonzero byte, so that a kernel that reads before it writes does not find
    // zeros.
    return std::memset(std::malloc(size), 0xCD, size);
}

void Free(void* memory, int32_t allocator) {
    EXPECT_EQ(allocator, kTemporaryAllocator);
    ++allocatorCalls.frees;
    std::free(memory);
}

struct EngineFunction {
    // The signature is lost here, so whoever resolves the address must call it with the right one.
    template <class Function>
    EngineFunction(const char* functionName, Function* function)
        : name(functionName), address(reinterpret_cast<void*>(function)) {}

    std::string_view name;
    void* address;
};

const EngineFunction kEngineFunctions[] = {
    {"burst_abort", Abort},
    {"Unity.Jobs.LowLevel.Unsafe.JobsUtility::GetWorkStealingRange", GetWorkStealingRange},
    {"UnityEngine.Jobs.TransformAccessArray::GetSortedToUserIndex", GetSortedToUserIndex},
    {"UnityEngine.Jobs.TransformAccessArray::GetSortedTransformAccess", GetSortedTransformAccess},
    {"UnityEngine.Jobs.TransformAccess::GetPosition", GetProperty<&FakeTransform::position, Vector3>},
    {"UnityEngine.Jobs.TransformAccess::GetRotation", GetProperty<&FakeTransform::rotation, Quaternion>},
    {"UnityEngine.Jobs.TransformAccess::GetLocalScale", GetProperty<&FakeTransform::scale, Vector3>},
    {"UnityEngine.Jobs.TransformAccess::GetLocalToWorldMatrix",
     GetProperty<&FakeTransform::localToWorld, Matrix>},
    {"UnityEngine.Vector3::Slerp_Injected", Slerp},
    {"Unity.Collections.LowLevel.Unsafe.UnsafeUtility::Free", Free},
    {"Unity.Collections.LowLevel.Unsafe.UnsafeUtility::Malloc", Malloc},
};

}  // namespace

std::vector<std::string> ListEngineFunctionNames() {
    std::vector<std::string> names;
    for (const EngineFunction& function : kEngineFunctions) names.emplace_back(function.name);
    return names;
}

void* ResolveEngineFunction(const char* name) {
    for (const EngineFunction& function : kEngineFunctions) {
        // Compares the characters, not the pointers, and needs the whole name to match.
        if (function.name == name) return function.address;
    }
    ADD_FAILURE() << "the engine has no " << name;
    return nullptr;
}

FakeTransformArray::FakeTransformArray(const std::vector<FakeTransform>& transforms) {
    // Three transforms give the user indices 2, 1, 0, with the first handle at transform 2. The
    // size is made signed before the subtraction, so an empty vector starts at -1 and adds
    // nothing.
    for (auto index = static_cast<int32_t>(transforms.size()) - 1; index >= 0; --index) {
        userIndices.push_back(index);
        handles.push_back({nullptr, &transforms[index]});
    }
}

AllocatorCalls GetAllocatorCalls() {
    // Running totals that nothing resets, so a test has to compare the counts before and after.
    return allocatorCalls;
}

void RunWorkers(int32_t count, Schedule schedule, const std::function<void(WorkRanges*, int32_t)>& work) {
    std::vector<IndexRange> shares;
    for (int32_t worker = 0; worker < schedule.workerCount; ++worker) {
        // Each share ends where the next begins, whatever the remainder: 10 indices over 4 workers
        // give 0-2, 2-5, 5-7 and 7-10.
        shares.push_back(
            {count * worker / schedule.workerCount, count * (worker + 1) / schedule.workerCount});
    }
    WorkQueue queue{{.rangeOfWorker = shares.data()}, count, schedule};
    // Declared after the queue and the shares, so the threads are joined before either is
    // destroyed, and the function returns only when the work is done.
    std::vector<std::jthread> threads;
    for (int32_t worker = 1; worker < schedule.workerCount; ++worker)
        threads.emplace_back(work, &queue, worker);
    work(&queue, 0);
}

}  // namespace Pelora::Testing
