#include "jobkernels/kernels/Vector.h"
#include "jobkernels/kernels/WorkStealing.h"

namespace Pelora::Kernels::PELORA_THIS_BUILD {
namespace {

constexpr int32_t kLightsPerWord = 32;

// Its normal points into the slice that it bounds.
struct Plane {
    Vector3 normal;
    float offset;

    float DistanceTo(Vector3 point) const { return Dot(normal, point) - offset; }
};

struct Slice {
    Plane lower, upper;
};

Plane MakePlane(Vector3 eye, Vector3 firstRay, Vector3 secondRay) {
    const Vector3 normal = Normalize(Cross(firstRay, secondRay));
    return {normal, Dot(eye, normal)};
}

Slice MakeSlice(const LightSliceMaskRecord& job, int32_t index) {
    const auto rayToEdge = [&](float edge) {
        return job.toCentre + job.halfAlong * (edge * job.sliceStep * 2 - 1);
    };
    const Vector3 lower = rayToEdge(static_cast<float>(index));
    const Vector3 upper = rayToEdge(static_cast<float>(index) + 1);
    return {MakePlane(job.eye, lower + job.halfAcross, lower - job.halfAcross),
            MakePlane(job.eye, upper - job.halfAcross, upper + job.halfAcross)};
}

// One bit for each of up to 32 lights. There is no branch, so that several are tested at once.
uint32_t FindTouchingSpheres(const Slice& slice, const Vector3* centres, const float* radii, int32_t count) {
    uint32_t word = 0;
    for (int32_t bit = 0; bit < count; ++bit) {
        const bool isBelow = slice.lower.DistanceTo(centres[bit]) < -radii[bit];
        const bool isAbove = slice.upper.DistanceTo(centres[bit]) < -radii[bit];
        word |= uint32_t{!isBelow && !isAbove} << bit;
    }
    return word;
}

// Tests the apex and one point of the cap, which leans toward the plane's inner side. That point is on the
// rim only when the axis runs along the plane, so a cone that crosses with its edge alone can be missed.
bool ConeCrosses(const Plane& plane, const LightShapes& shapes, int64_t light) {
    const Vector3 apex = shapes.positions[light];
    if (plane.DistanceTo(apex) >= 0) return true;
    const Vector3 axis = shapes.directions[light];
    const Vector3 lean = plane.normal * SquaredLength(axis) - axis * Dot(axis, plane.normal);
    return plane.DistanceTo(apex + axis * shapes.ranges[light] + lean * shapes.coneRadii[light]) >= 0;
}

uint32_t FindTouchingLights(const Slice& slice, const LightShapes& shapes, int64_t first) {
    const auto count = static_cast<int32_t>(Min<int64_t>(shapes.types.length - first, kLightsPerWord));
    uint32_t word = FindTouchingSpheres(slice, &shapes.positions[first], &shapes.ranges[first], count);
    for (uint32_t untested = word; untested; untested &= untested - 1) {
        const int bit = __builtin_ctz(untested);
        const int64_t light = first + bit;
        if (shapes.types[light] != LightType::Spot) continue;
        if (!ConeCrosses(slice.lower, shapes, light) || !ConeCrosses(slice.upper, shapes, light))
            word ^= 1u << bit;
    }
    return word;
}

void MarkLights(const LightSliceMaskRecord& job, int32_t index) {
    const Slice slice = MakeSlice(job, index);
    const int64_t firstWord = int64_t{index} * job.bitsPerSlice / kLightsPerWord;
    for (int64_t first = 0; first < job.shapes.types.length; first += kLightsPerWord) {
        job.masks[firstWord + first / kLightsPerWord] |= FindTouchingLights(slice, job.shapes, first);
    }
}

// One step of the wide loop: four AVX2 registers or eight SSE2 ones.
constexpr int32_t kWordsPerBlock = 32;
using WordBlock [[gnu::vector_size(kWordsPerBlock * 4), gnu::aligned(4), gnu::may_alias]] = uint32_t;

void Intersect(const uint32_t* a, const uint32_t* b, uint32_t* out, int64_t wordCount) {
    int64_t word = 0;
    for (; word + kWordsPerBlock <= wordCount; word += kWordsPerBlock) {
        *reinterpret_cast<WordBlock*>(out + word) =
            *reinterpret_cast<const WordBlock*>(a + word) & *reinterpret_cast<const WordBlock*>(b + word);
    }
    for (; word < wordCount; ++word) out[word] = a[word] & b[word];
}

}  // namespace

void LightSliceMaskJob(const LightSliceMaskRecord& job, void*, void*, WorkRanges* ranges, int32_t worker) {
    ForEachStolenIndex(ranges, worker, [&](int32_t slice) { MarkLights(job, slice); });
}

void CombineTileMasksJob(const CombineTileMasksRecord& job, void*, void*, WorkRanges* ranges,
                         int32_t worker) {
    // The record is copied because, as far as the compiler knows, every store might change it.
    ForEachStolenIndex(ranges, worker, [job](int64_t row) {
        const int64_t words = job.wordsPerMask;
        if (words <= 0) return;
        for (int64_t column = 0; column < job.columnCount; ++column) {
            const int64_t tile = row * job.columnCount + column;
            Intersect(&job.columnMasks[column * words], &job.rowMasks[row * words],
                      &job.tileMasks[tile * words], words);
        }
    });
}

}  // namespace Pelora::Kernels::PELORA_THIS_BUILD
