/*
 * Builds random arguments for the job kernels and wraps each call as a job that can be bound to a
 * library and run repeatedly. The constructor draws the input once, through one shared generator,
 * so the order of the Add calls and of the draws within them decides what each job gets. The
 * arrays live in arrays_, and the records hold only views into them. Binding looks up the kernel
 * by name, and running calls it on these same arrays, so a run finds what earlier runs wrote
 * unless the job resets it.
 */
#include "tests/kernels/Workload.h"

#include <algorithm>

namespace Pelora::Testing {

using namespace Kernels;

float DrawFloat(Random& random, Floats kind) {
    constexpr float kSpecial[] = {0,     -0.0f,  1,         -1,         1e-42f, 1e-20f,
                                  3e38f, -1e20f, kInfinity, -kInfinity, kNan};
    // The kind is tested first, so tame input spends no extra random word here. About one wild
    // float in six is special.
    if (kind == Floats::Wild && random.Word() % 6 == 0) return kSpecial[random.Word() % std::size(kSpecial)];
    return random.Between(-1, 2);
}

// Owns the storage as 32-bit words, rounded up so that the elements fit: 5 elements of 2 bytes
// take 3 words. The view points into the vector's buffer, which is not resized again, so it stays
// valid for as long as the Workload lives.
template <class Element>
ArrayView<Element> Workload::MakeArray(int32_t length, bool holdsFloats, auto drawWord) {
    auto& words =
        arrays_.emplace_back(std::vector<uint32_t>((length * sizeof(Element) + 3) / 4), holdsFloats).words;
    std::ranges::generate(words, drawWord);
    return {reinterpret_cast<Element*>(words.data()), length};
}

template <class Element>
ArrayView<Element> Workload::MakeFloats(int32_t length) {
    return MakeArray<Element>(length, true,
                              [&] { return std::bit_cast<uint32_t>(DrawFloat(random_, kind_)); });
}

// The limit applies to each 32-bit word, not to each element, and must not be 0. A limit of 1
// gives an array of zeros.
template <class Element>
ArrayView<Element> Workload::MakeIntegers(int32_t length, uint32_t limit) {
    return MakeArray<Element>(length, false, [&] { return random_.Word() % limit; });
}

// Value must consist of whole floats without padding, or the bit cast does not compile.
template <class Value>
Value Workload::Draw() {
    std::array<float, sizeof(Value) / 4> floats;
    for (float& value : floats) value = DrawFloat(random_, kind_);
    return std::bit_cast<Value>(floats);
}

template <class Value>
TweenRecord<Value> Workload::MakeTween() {
    const auto progress = static_cast<uint8_t>(random_.Word());
    // The curve has 1 to 8 samples, depending on the progress: 13 gives 1 + 13 % 8 = 6. It is
    // drawn before the values below, and a braced list is evaluated from left to right, which
    // keeps the input repeatable.
    const BakedCurve curve = {MakeFloats<const float>(1 + progress % 8)};
    return {Draw<Value>(), Draw<Value>(), Draw<Value>(), progress,
            curve,         Draw<Value>(), Draw<float>(), MakeFloats<Value>(1)};
}

ArrayView<const LightRecord> Workload::MakeLights() {
    const auto lights = MakeFloats<LightRecord>(size_);
    for (LightRecord& light : std::span(lights.elements, size_)) {
        // The words were filled as floats, so the type has to be overwritten with one of its
        // values, 0 or 1. The angle is stretched from the drawn range of -1 to 2 to degrees
        // between -80 and 160.
        light.type = static_cast<LightType>(random_.Word() % 2);
        light.spotAngleDegrees *= 80;
    }
    return {lights.elements, size_};
}

LightShapes Workload::MakeShapes() {
    return {MakeIntegers<LightType>(size_, 2), MakeFloats<float>(size_), MakeFloats<Vector3>(size_),
            MakeFloats<Vector3>(size_), MakeFloats<float>(size_)};
}

// Holds each index from 0 to size_ - 1 exactly once, so no two entries name the same slot. The
// shuffle is seeded from random_ and therefore repeats with it.
ArrayView<const int32_t> Workload::MakePermutation() {
    const auto indices = MakeArray<int32_t>(size_, false, [next = 0u]() mutable { return next++; });
    std::shuffle(indices.elements, indices.elements + size_, std::mt19937(random_.Word()));
    return {indices.elements, size_};
}

template <class Record>
void Workload::AddParallel(const std::string& name, int32_t count, const Record& record) {
    // The record is copied into the job, but the schedule is read through this, so the Workload
    // must outlive the work. The kernel is looked up once at binding, not at each run.
    jobs_.emplace_back(name, [=, this](const KernelLibrary& library) {
        return [=, this, kernel = library.FindKernel<ParallelJob<Record>>(name)] {
            RunParallel(kernel, record, count, schedule_);
        };
    });
}

void Workload::AddSingles(const std::string& name, int32_t count, auto makeRecord) {
    using Record = decltype(makeRecord());
    // Copies of the job share these records instead of duplicating them. They are drawn right
    // here, so the references that makeRecord captures are not needed after this function returns.
    const auto records = std::make_shared<std::vector<Record>>(count);
    std::ranges::generate(*records, makeRecord);
    jobs_.emplace_back(name, [=](const KernelLibrary& library) {
        return [=, kernel = library.FindKernel<SingleJob<Record>>(name)] {
            std::ranges::for_each(*records, kernel);
        };
    });
}

void Workload::AddTweens() {
    AddSingles("TweenFloat", size_, [&] { return MakeTween<float>(); });
    AddSingles("TweenFloat2", size_, [&] { return MakeTween<Vector2>(); });
    AddSingles("TweenFloat3", size_, [&] { return MakeTween<Vector3>(); });
    AddSingles("TweenFloat4", size_, [&] { return MakeTween<Vector4>(); });
    AddSingles("TweenColor", size_, [&] {
        // Four values are drawn on purpose wide of the named modes tested elsewhere: 3 is the
        // unknown mode, which leaves the color unblended.
        return ColorTweenRecord{MakeTween<Vector4>(), static_cast<ColorBlendMode>(random_.Word() % 4),
                                Draw<float>()};
    });
}

void Workload::AddLightJobs() {
    constexpr int32_t kSlices = 32;
    constexpr int32_t kBins = 250;
    // One bit for each light, rounded up to whole words: 40 lights need 2.
    const int32_t words = (size_ + 31) / 32;
    AddParallel("ExtractLightShapesJob", size_, ExtractLightShapesRecord{MakeLights(), MakeShapes()});
    AddParallel("LightDepthRangeJob", size_,
                LightDepthRangeRecord{Draw<Matrix>(), MakeLights(), MakeFloats<DepthRange>(size_),
                                      MakeFloats<float>(size_)});
    AddParallel("ScatterLightRecordsJob", size_,
                ScatterRecord<LightRecord>{MakePermutation(), MakeLights(), MakeFloats<LightRecord>(size_)});
    AddParallel("ScatterByIndexJob", size_,
                ScatterRecord<Opaque<8>>{MakePermutation(), MakeIntegers<const Opaque<8>>(size_),
                                         MakeIntegers<Opaque<8>>(size_)});
    // One run covers 64 bins, so 250 bins take 4 runs, the last with 58.
    AddParallel("LightZBinJob", (kBins + 63) / 64,
                LightZBinRecord{MakeIntegers<DepthBin>(kBins), MakeFloats<const DepthRange>(size_), 10, 200});
    AddParallel("LightSliceMaskJob", kSlices,
                LightSliceMaskRecord{1.0f / kSlices, Draw<Vector3>(), Draw<Vector3>(), Draw<Vector3>(),
                                     Draw<Vector3>(), MakeShapes(), words * 32,
                                     MakeIntegers<uint32_t>(kSlices * words, 1)});
    // Two sets of 32 masks combine into one mask for each pair, hence 32 * 32 masks of output.
    AddParallel("CombineTileMasksJob", kSlices,
                CombineTileMasksRecord{kSlices,
                                       {},
                                       words,
                                       MakeIntegers<const uint32_t>(kSlices * words),
                                       MakeIntegers<const uint32_t>(kSlices * words),
                                       MakeIntegers<uint32_t>(kSlices * kSlices * words)});
}

void Workload::AddSort() {
    const auto unsorted = MakeIntegers<uint32_t>(size_);
    // Keys and indices have room for twice the input; only the first half of the keys is filled
    // before a run.
    const RadixSortRecord record = {MakeIntegers<uint32_t>(2 * size_), MakeIntegers<int32_t>(2 * size_)};
    jobs_.emplace_back("RadixSortKeysJob", [=](const KernelLibrary& library) {
        return [=, kernel = KERNEL_OF(library, RadixSortKeysJob)] {
            // The kernel works on record.keys, so the input is copied in afresh; otherwise a
            // repeated run would start from what the last one left there.
            std::copy_n(unsorted.elements, unsorted.length, record.keys.elements);
            kernel(record);
        };
    });
}

void Workload::AddProjectorTracking() {
    std::generate_n(std::back_inserter(transforms_), size_, [&] { return Draw<FakeTransform>(); });
    // Made once transforms_ is full, and shared so that it lives as long as any copy of the job.
    const auto transforms = std::make_shared<FakeTransformArray>(transforms_);
    const TrackProjectorsRecord record = {MakeFloats<Vector3>(size_),
                                          MakeFloats<Quaternion>(size_),
                                          MakeFloats<Vector3>(size_),
                                          MakeIntegers<Flag>(size_),
                                          MakeIntegers<const ProjectorMode>(size_, 2),
                                          MakeFloats<const Matrix>(size_),
                                          MakeFloats<Matrix>(size_),
                                          MakeFloats<Matrix>(size_),
                                          MakeFloats<BoundingSphere>(size_),
                                          5};
    jobs_.emplace_back("TrackProjectorTransformsJob", [=, this](const KernelLibrary& library) {
        return [=, this, kernel = KERNEL_OF(library, TrackProjectorTransformsJob)] {
            // Sets the flags of the first half before each run, so a repeated run does not depend
            // on what became of them. The other half keeps its state.
            std::fill_n(record.dirtyFlags.elements, size_ / 2, 1);
            RunWorkers(size_, schedule_, [&](WorkRanges* ranges, int32_t worker) {
                kernel(record, {transforms.get(), 1}, nullptr, ranges, worker);
            });
        };
    });
}

void Workload::AddProjectorBatches() {
    AddSingles("BuildProjectorDrawBatchesJob", 1, [&] {
        // The initializers are evaluated in the order written, so moving a field changes the
        // random input of those after it.
        return ProjectorBatchesRecord{
            .sourceMatrices = MakeFloats<const Matrix>(size_),
            .sourceInstances = MakeFloats<const ProjectorInstance>(size_),
            .drawLimits = MakeFloats<const ProjectorDrawLimits>(size_),
            .payloads = MakeFloats<const Opaque<8>>(size_),
            .parameters = MakeFloats<const Vector4>(size_),
            .layers = MakeIntegers<const int32_t>(size_),
            .fadeFactors = MakeFloats<const float>(size_),
            .spheres = MakeFloats<const BoundingSphere>(size_),
            .cameraPosition = {0.5f, 0.5f, 0.5f},
            .layerMask = 0xFFFFFF0F,
            .candidates = MakePermutation(),
            .candidateCount = size_,
            .maximumDrawDistance = 1.5f,
            .matrices = MakeFloats<Matrix>(size_),
            .instances = MakeFloats<ProjectorInstance>(size_),
            .batches = MakeIntegers<IndexRange>(size_ / 250 + 1),
            .batchCount = MakeIntegers<int32_t>(1).elements,
        };
    });
}

// A new job belongs at the end: placed earlier, it would take random words and change the input of
// the jobs after it.
Workload::Workload(int32_t size, Floats kind, Schedule schedule)
    : size_(size), kind_(kind), schedule_(schedule) {
    AddTweens();
    AddLightJobs();
    AddSort();
    AddProjectorTracking();
    AddProjectorBatches();
}

}  // namespace Pelora::Testing
