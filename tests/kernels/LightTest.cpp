/*
 * Compares the light kernels with slow, direct calculations of the same results in plain C++.
 * Random lights go through the depth range job and, by way of the extraction job, into the slice
 * mask job, whose results are checked against how far each light extends along a direction. Depth
 * bins, sorting, scattering and tile masks get inputs of their own. Guard words and preset values
 * around or inside the outputs show whether a job writes where it must not.
 */
#include "tests/kernels/FakeEngine.h"
#include "tests/kernels/Geometry.h"
#include "tests/kernels/KernelLibrary.h"

#include <algorithm>
#include <cstring>
#include <numeric>

namespace Pelora::Testing {
namespace {

using namespace Kernels;

constexpr LightType kPointLight{2};

std::vector<LightRecord> MakeLights(int count) {
    Random random;
    std::vector<LightRecord> lights(count);
    for (LightRecord& light : lights) {
        // Random bytes go in first, so that fields not set below hold garbage and a kernel that
        // wrongly relies on one gives itself away. They also give the scatter tests distinct data
        // to compare.
        for (uint8_t& byte : std::span(reinterpret_cast<uint8_t*>(&light), sizeof(light)))
            byte = random.Word();
        // About two lights in three are spots.
        light.type = random.Word() % 3 ? LightType::Spot : kPointLight;
        light.direction = random.Direction();
        light.position = random.InCube(10);
        light.range = random.Between(0.5f, 6);
        light.spotAngleDegrees = random.Between(5, 160);
    }
    return lights;
}

// How far the lit volume, a sphere or a sector of one, extends in a unit direction.
double Extent(const LightRecord& light, Point direction) {
    const double apex = Dot(light.position, direction);
    if (light.type != LightType::Spot) return apex + light.range;
    // The angle by which the direction misses the cone, negative inside it. Inside, the light
    // reaches its full range; outside, the rim reaches furthest, and from 90 degrees on only the
    // apex counts. A 60 degree spot of range 4 seen at right angles to its axis misses by 90 - 30
    // = 60 degrees and extends 4 * 0.5 = 2.
    const double outsideCone =
        std::acos(Dot(light.direction, direction)) - Radians(light.spotAngleDegrees / 2);
    return apex + light.range * std::max(0.0, std::cos(std::max(0.0, outsideCone)));
}

TEST(LightKernels, DepthRangesBoundTheLitVolumeExactly) {
    std::vector<LightRecord> lights = MakeLights(500);
    const Quaternion rotation = Turn({1, -2, 3}, 50);
    const Matrix worldToView = Compose({1, 2, -3}, rotation, {1, 1, 1});
    // The view looks along its negative z, so the negated z row of the matrix is the forward
    // direction in world space. The translation of -3 in z then makes a point's depth 3 +
    // Dot(point, ahead).
    const Point ahead(-worldToView.c0.z, -worldToView.c1.z, -worldToView.c2.z);
    std::vector<DepthRange> ranges(lights.size());
    std::vector<float> means(lights.size());
    RunParallel(KERNEL(LightDepthRangeJob), {worldToView, View(lights), View(ranges), View(means)}, 500);

    for (size_t index = 0; index < lights.size(); ++index) {
        // The nearest depth comes from the extent backwards. With the light's centre 2 ahead and a
        // range of 6, that is 3 - (-2 + 6) = -1, which is clamped to 0, and the farthest is 3 + 8
        // = 11. The mean is taken after clamping, here 5.5.
        const auto nearest = static_cast<float>(std::max(0.0, 3 - Extent(lights[index], ahead * -1)));
        const auto farthest = static_cast<float>(std::max(0.0, 3 + Extent(lights[index], ahead)));
        ASSERT_TRUE(Near(ranges[index], {nearest, farthest}, 1e-3f)) << index;
        ASSERT_NEAR(means[index], (nearest + farthest) / 2, 1e-3f);
    }
}

// Holds the separate arrays that the slice job reads, filled by the real extraction job, so the
// slice tests cover both. Views() points into the vectors, which must keep their size and outlive
// the job that uses the views.
struct ShapeArrays {
    explicit ShapeArrays(std::vector<LightRecord>& lights)
        : types(lights.size()),
          ranges(lights.size()),
          directions(lights.size()),
          positions(lights.size()),
          coneRadii(lights.size()) {
        RunParallel(KERNEL(ExtractLightShapesJob), {View(lights), Views()}, View(lights).length);
    }

    LightShapes Views() {
        return {View(types), View(ranges), View(directions), View(positions), View(coneRadii)};
    }

    std::vector<LightType> types;
    std::vector<float> ranges;
    std::vector<Vector3> directions, positions;
    std::vector<float> coneRadii;
};

// How far the point that the job tests of a light extends. For a spot light that is its apex or a point of
// its cap, which lies between the cap's centre and its rim.
double TestedExtent(const LightRecord& light, Point direction) {
    if (light.type != LightType::Spot) return Extent(light, direction);
    const double cosine = Dot(light.direction, direction);
    // Starting from the cap's centre, the point moves along the part of the direction that is at
    // right angles to the axis. That part is only as long as the sine of the angle between them,
    // so the point stops short of the rim, and its gain is the tangent times the squared sine. At
    // 60 degrees from the axis of a 60 degree spot this is 0.5 + 0.577 * 0.75 = 0.93 of the range.
    // The clamp gives the apex at 0 and the full range at 1.
    const double cap = cosine + std::tan(Radians(light.spotAngleDegrees / 2)) * (1 - cosine * cosine);
    return Dot(light.position, direction) + light.range * std::clamp(cap, 0.0, 1.0);
}

TEST(LightKernels, SlicesMarkTheLightsThatReachThem) {
    constexpr int kSlices = 8, kWordsPerSlice = 8;
    constexpr uint32_t kEarlierBit = 1u << 31;
    // 193 lights fill six words and one bit of the seventh, and the eighth word must stay 0.
    std::vector<LightRecord> lights = MakeLights(6 * 32 + 1);
    ShapeArrays shapes(lights);
    std::vector<uint32_t> masks(kSlices * kWordsPerSlice);
    // Bit 31 of word 6 belongs to no light. It must survive, which shows that the job adds bits to
    // a word and doesn't overwrite it.
    for (int slice = 0; slice < kSlices; ++slice) masks[slice * kWordsPerSlice + 6] = kEarlierBit;

    const Quaternion camera = Turn({1, 2, 3}, 40);
    const Point eye = Rotated(camera, {1, 2, -12});
    RunParallel(KERNEL(LightSliceMaskJob),
                {1.f / kSlices, eye, Rotated(camera, {0, 0, 2}), Rotated(camera, {1, 0, 0}),
                 Rotated(camera, {0, 0.7, 0}), shapes.Views(), kWordsPerSlice * 32, View(masks)},
                kSlices);

    for (int slice = 0; slice < kSlices; ++slice) {
        // Slice edges run from -1 to 1 across the view, so slice 3 spans -0.25 to 0. An edge plane
        // holds the direction (edge, 0, 2), to which the normals below are perpendicular, both
        // pointing into the slice.
        const auto edge = [](int index) { return 2.0 * index / kSlices - 1; };
        const Point normals[] = {Rotated(camera, Unit({2, 0, -edge(slice)})),
                                 Rotated(camera, Unit({-2, 0, edge(slice + 1)}))};
        std::vector<uint32_t> expected(kWordsPerSlice);
        expected[6] = kEarlierBit;
        for (size_t index = 0; index < lights.size(); ++index) {
            const auto crosses = [&](Point normal) {
                return TestedExtent(lights[index], normal) >= Dot(eye, normal);
            };
            if (std::ranges::all_of(normals, crosses)) expected[index / 32] |= 1u << index % 32;
        }
        // The end is built from data() because for the last slice it lies one past the final
        // element, which operator[] may not name.
        EXPECT_EQ(std::vector(&masks[slice * kWordsPerSlice], masks.data() + (slice + 1) * kWordsPerSlice),
                  expected);
    }
}

TEST(LightKernels, ASphereThatJustTouchesASliceIsMarked) {
    // The two slices meet in the plane x = 0, exactly 2 away from both centres. Range 2 touches it
    // and counts for both slices, while 1.999 stays in the first.
    std::vector<LightRecord> lights = {{.type = kPointLight, .position = {-2, 0, 9}, .range = 2},
                                       {.type = kPointLight, .position = {-2, 0, 9}, .range = 1.999f}};
    ShapeArrays shapes(lights);
    std::vector<uint32_t> masks(2);
    RunParallel(KERNEL(LightSliceMaskJob),
                {0.5f, {}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}, shapes.Views(), 32, View(masks)}, 2);
    EXPECT_EQ(masks, (std::vector<uint32_t>{0b11, 0b01}));
}

constexpr int kBinCount = 150;

// The bins, as one word each, from between two guards that must stay untouched.
std::vector<uint32_t> FillBins(std::vector<DepthRange> ranges, int32_t offset) {
    constexpr uint32_t kGuard = 0x12345678;
    constexpr int kGuardSize = 128;
    std::vector<uint32_t> words(kBinCount + 2 * kGuardSize, kGuard);
    // The 150 bins are shared out over only 3 job indices, so an index covers many bins and the
    // last one could run past the end into the guard.
    RunParallel(KERNEL(LightZBinJob),
                {{reinterpret_cast<DepthBin*>(&words[kGuardSize]), kBinCount}, View(ranges), offset, 10}, 3,
                {.indicesPerRange = 1});
    EXPECT_EQ(std::ranges::count(words, kGuard), 2 * kGuardSize);
    return {words.begin() + kGuardSize, words.end() - kGuardSize};
}

TEST(LightKernels, DepthBinsHoldTheFirstAndLastLightThatReachesThem) {
    Random random;
    std::vector<DepthRange> ranges(40);
    for (auto& [nearDepth, farDepth] : ranges) {
        nearDepth = random.Between(0, 300);
        farDepth = nearDepth + random.Between(0, 30);
    }
    // The far depth lies exactly on a bin edge: bin 18 starts at ((18 + 12) / 10)^2 = 9 and must
    // still hold this light, while bin 19 starts at 9.61 and must not. The near end lies before
    // the first bin.
    ranges[7] = {0, 9};
    const std::vector<uint32_t> bins = FillBins(ranges, 12);
    for (int bin = 0; bin < kBinCount; ++bin) {
        const double from = std::pow((bin + 12) / 10.0, 2), to = std::pow((bin + 13) / 10.0, 2);
        std::vector<uint32_t> reaching;
        for (uint32_t light = 0; light < ranges.size(); ++light) {
            if (ranges[light].nearDepth < to && ranges[light].farDepth >= from) reaching.push_back(light);
        }
        // The low half holds the first light and the high half the last. A bin without lights has
        // all bits set.
        EXPECT_EQ(bins[bin], reaching.empty() ? UINT32_MAX : reaching.front() | reaching.back() << 16) << bin;
    }
}

TEST(LightKernels, WildDepthsStayInsideTheBins) {
    // The only light has index 0, so a lit bin reads 0 and an empty one UINT32_MAX. Depth 1 falls
    // in bin 10 minus the offset: offset 0 lights bins 10 to 149, which are 140, and -5 lights 15
    // to 149, which are 135. A near depth that is negative or not a number counts as the start, a
    // far one that is not a number lights nothing, and the extreme offsets must not wrap around.
    const struct {
        DepthRange range;
        int32_t offset;
        int litBins;
    } cases[] = {
        {{1, 1e30f}, 0, 140},
        {{1, kInfinity}, -5, 135},
        {{1e30f, kInfinity}, 5, 0},
        {{kNan, 1}, 5, 6},
        {{-1, 1}, 0, 11},
        {{1, kNan}, 5, 0},
        {{kNan, kNan}, INT32_MIN, 0},
        {{0, kInfinity}, INT32_MAX, 150},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(std::ranges::count(FillBins({c.range}, c.offset), 0u), c.litBins) << &c - cases;
    }
    EXPECT_EQ(std::ranges::count(FillBins({}, 0), UINT32_MAX), kBinCount);
}

TEST(LightKernels, TheSortIsStableAndReturnsItsMemory) {
    Random random;
    for (const int length : {0, 1, 2, 9, 5000}) {
        std::vector<uint32_t> keys(length);
        // The mask keeps 10 bits, spread over all four bytes, so there are at most 1024 different
        // keys. The longest run sorts 2500, which makes ties certain and puts stability to the
        // test.
        for (uint32_t& key : keys) key = random.Word() & 0xC1830381;  // many are equal
        const std::vector<uint32_t> unsorted = keys;
        // Only the first half of the keys is sorted, so a length of 9 sorts 4.
        std::vector<int32_t> expected(length / 2), indices(length, -1);
        std::iota(expected.begin(), expected.end(), 0);
        std::ranges::stable_sort(expected, {}, [&](int32_t index) { return unsorted[index]; });

        const AllocatorCalls before = GetAllocatorCalls();
        KERNEL(RadixSortKeysJob)({View(keys), View(indices)});
        // One allocation and one free are expected for every length, even 0.
        EXPECT_EQ(GetAllocatorCalls().allocations, before.allocations + 1);
        EXPECT_EQ(GetAllocatorCalls().frees, before.frees + 1);
        for (int index = 0; index < length / 2; ++index) {
            ASSERT_EQ(std::pair(indices[index], keys[index]),
                      std::pair(expected[index], unsorted[expected[index]]));
        }
        // The odd element at the end belongs to neither half and must keep its preset value.
        if (length % 2) EXPECT_EQ(indices.back(), -1);
    }
}

template <class Element>
void ExpectScatters(ParallelJob<ScatterRecord<Element>>* kernel) {
    constexpr int kCount = 50;
    std::vector<LightRecord> bytes = MakeLights(kCount);
    const auto* source = reinterpret_cast<const Element*>(bytes.data());
    std::vector<Element> destination(kCount);
    std::vector<int32_t> indices;
    // 7 and 50 share no factor, so each destination is hit exactly once: 7 goes to 49 and 8 to 6.
    for (int index = 0; index < kCount; ++index) indices.push_back(index * 7 % kCount);
    RunParallel(kernel, {View(indices), {source}, View(destination)}, kCount);
    for (int index = 0; index < kCount; ++index) {
        EXPECT_EQ(std::memcmp(&destination[indices[index]], &source[index], sizeof(Element)), 0);
    }
}

TEST(LightKernels, ScattersMoveWholeElements) {
    ExpectScatters(KERNEL(ScatterLightRecordsJob));
    ExpectScatters(KERNEL(ScatterByIndexJob));
}

TEST(LightKernels, ATileHasTheLightsOfBothItsRowAndItsColumn) {
    constexpr int kRows = 7;
    Random random;
    std::vector<uint32_t> rows(1000), columns(1000);
    for (auto* masks : {&rows, &columns}) std::ranges::generate(*masks, [&] { return random.Word(); });

    // The first number is the columns and the second the words per tile. The largest case writes 7
    // * 4 * 71 = 1988 of the 2100 words. With -2 and -2 the product of all sizes is positive, yet
    // nothing may be written.
    for (const auto [columnCount, words] : {IndexRange{5, 1}, {3, 32}, {4, 71}, {0, 4}, {4, 0}, {-2, -2}}) {
        std::vector<uint32_t> tiles(2100, 1), expected;
        RunParallel(KERNEL(CombineTileMasksJob),
                    {columnCount, {}, words, View(rows), View(columns), View(tiles)}, kRows);
        for (int tile = 0; tile < kRows * columnCount; ++tile) {
            for (int word = 0; word < words; ++word) {
                // Tiles lie row by row, so with 5 columns tile 13 is row 2, column 3. The loops
                // don't run for zero or negative counts, so there is no division by zero.
                expected.push_back(rows[tile / columnCount * words + word] &
                                   columns[tile % columnCount * words + word]);
            }
        }
        // Words behind the last tile must keep their preset 1.
        expected.resize(tiles.size(), 1);
        EXPECT_EQ(tiles, expected) << columnCount << " x " << words;
    }
}

}  // namespace
}  // namespace Pelora::Testing
