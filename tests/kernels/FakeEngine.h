#pragma once

// The engine's side of the kernels: the functions that they bind, and its job system.

#include "include/JobKernels.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace Pelora::Testing {

// In the order in which they are bound.
std::vector<std::string> ListEngineFunctionNames();
void* ResolveEngineFunction(const char* name);

struct FakeTransform {
    Kernels::Vector3 position{};
    Kernels::Quaternion rotation{0, 0, 0, 1};
    Kernels::Vector3 scale{1, 1, 1};
    Kernels::Matrix localToWorld{};
};

// Sorts the transforms in reverse. They are borrowed, and read whenever a job asks.
struct FakeTransformArray {
    explicit FakeTransformArray(const std::vector<FakeTransform>& transforms);

    std::vector<int32_t> userIndices;
    std::vector<std::array<const FakeTransform*, 2>> handles;
};

struct AllocatorCalls {
    int allocations = 0;
    int frees = 0;
};

AllocatorCalls GetAllocatorCalls();

struct Schedule {
    int32_t workerCount = 4;  // the calling thread is one of them
    int32_t indicesPerRange = 3;
};

// Runs the work on each worker. They steal ranges of the indices 0 to count - 1 from one queue, and each
// also has a fixed share of them.
void RunWorkers(int32_t count, Schedule schedule,
                const std::function<void(Kernels::WorkRanges*, int32_t worker)>& work);

template <class Record>
void RunParallel(Kernels::ParallelJob<Record>* kernel, const std::type_identity_t<Record>& job, int32_t count,
                 Schedule schedule = {}) {
    RunWorkers(count, schedule, [&](Kernels::WorkRanges* ranges, int32_t worker) {
        kernel(job, nullptr, nullptr, ranges, worker);
    });
}

// Converts to a view of the vector, of constant elements or not.
template <class Element>
struct View {
    explicit View(std::vector<Element>& vector)
        : elements(vector.data()), length(static_cast<int32_t>(vector.size())) {}

    template <class Viewed>
    operator Kernels::ArrayView<Viewed>() const {
        return {elements, length};
    }

    Element* elements;
    int32_t length;
};

}  // namespace Pelora::Testing
