#pragma once

#include "tests/kernels/FakeEngine.h"
#include "tests/kernels/Geometry.h"
#include "tests/kernels/KernelLibrary.h"

#include <deque>

namespace Pelora::Testing {

// Wild floats include zeros, denormals, huge values, infinities and NaNs.
enum class Floats { Tame, Wild };

float DrawFloat(Random& random, Floats kind);

// Random input for every job kernel; the same arguments give the same input.
class Workload {
public:
    struct Job {
        std::string name;
        // Gives the work, which may be repeated.
        std::function<std::function<void()>(const KernelLibrary&)> bind;
    };

    // Every array that a job reads or writes.
    struct Array {
        std::vector<uint32_t> words;
        bool holdsFloats;
    };

    Workload(int32_t size, Floats kind, Schedule schedule);
    Workload(const Workload&) = delete;

    const std::vector<Job>& Jobs() const { return jobs_; }
    const std::deque<Array>& Arrays() const { return arrays_; }

private:
    template <class Element>
    Kernels::ArrayView<Element> MakeArray(int32_t length, bool holdsFloats, auto drawWord);
    template <class Element>
    Kernels::ArrayView<Element> MakeFloats(int32_t length);
    template <class Element>
    Kernels::ArrayView<Element> MakeIntegers(int32_t length, uint32_t limit = UINT32_MAX);
    template <class Value>
    Value Draw();
    template <class Value>
    Kernels::TweenRecord<Value> MakeTween();
    Kernels::ArrayView<const Kernels::LightRecord> MakeLights();
    Kernels::LightShapes MakeShapes();
    Kernels::ArrayView<const int32_t> MakePermutation();

    template <class Record>
    void AddParallel(const std::string& name, int32_t count, const Record& record);
    void AddSingles(const std::string& name, int32_t count, auto makeRecord);
    void AddTweens();
    void AddLightJobs();
    void AddSort();
    void AddProjectorTracking();
    void AddProjectorBatches();

    int32_t size_;
    Floats kind_;
    Schedule schedule_;
    Random random_;
    std::deque<Array> arrays_;
    std::vector<FakeTransform> transforms_;
    std::vector<Job> jobs_;
};

}  // namespace Pelora::Testing
