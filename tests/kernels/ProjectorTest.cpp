/*
 * Tests the job that follows projector transforms and the one that packs visible projectors into
 * draw batches. The first fixture keeps transforms next to a matching cache, and Track() runs the
 * job over them, after which the tests look at what was rebuilt. The second keeps source arrays
 * that are all visible by default, and Build() returns the batch bounds while the packed data
 * stays in the fixture. Each test changes a few projectors and reads the outputs.
 */
#include "tests/kernels/FakeEngine.h"
#include "tests/kernels/Geometry.h"
#include "tests/kernels/KernelLibrary.h"

#include <numeric>

namespace Pelora::Testing {
namespace {

using namespace Kernels;

class ProjectorTracking : public testing::Test {
protected:
    static constexpr int kCount = 20;

    // Every projector starts with a cache that is up to date.
    ProjectorTracking() {
        Random random;
        for (int index = 0; index < kCount; ++index) {
            FakeTransform& transform =
                transforms_.emplace_back(random.InCube(5), random.Rotation(), Vector3{2, 3, 4});
            transform.localToWorld = Compose(transform.position, transform.rotation, transform.scale);
            positions_.push_back(transform.position);
            rotations_.push_back(transform.rotation);
            scales_.push_back(transform.scale);
            // Mode 1 is the one that takes on the transform's scale, and the modes alternate so
            // that neighbours differ.
            modes_.push_back(static_cast<ProjectorMode>(index % 3));
        }
    }

    // Runs the job once per worker. With readOnly 1 the workers steal ranges of 3, so the job
    // still finishes although worker 1 never starts. With other values a worker has only its fixed
    // share, so all must run.
    void Track(int32_t readOnly) {
        const TrackProjectorsRecord job = {
            View(positions_), View(rotations_), View(scales_), View(dirtyFlags_), View(modes_),
            View(boxes_),     View(worlds_),    View(frames_), View(spheres_),    0.01f};
        FakeTransformArray array(transforms_);
        auto* kernel = KERNEL(TrackProjectorTransformsJob);
        // Ranges of no length end the stealing at once, which leaves only the fixed shares.
        RunWorkers(kCount, {.indicesPerRange = readOnly == 1 ? 3 : 0},
                   [&](WorkRanges* ranges, int32_t worker) {
                       if (readOnly == 1 && worker == 1) return;  // the others must take over its share
                       kernel(job, {&array, readOnly}, nullptr, ranges, worker);
                   });
    }

    std::vector<FakeTransform> transforms_;
    std::vector<Vector3> positions_, scales_;
    std::vector<Quaternion> rotations_;
    std::vector<ProjectorMode> modes_;
    std::vector<Flag> dirtyFlags_ = std::vector<Flag>(kCount);
    // Each box has its centre at (1, 2, 3) and the size (2, 4, 6), so its half size equals its
    // offset from the projector.
    std::vector<Matrix> boxes_{kCount, Compose({1, 2, 3}, {0, 0, 0, 1}, {2, 4, 6})};
    std::vector<Matrix> worlds_{kCount}, frames_{kCount};
    std::vector<BoundingSphere> spheres_{kCount};
};

TEST_F(ProjectorTracking, BuildsMatricesAndSpheresUnderBothSchedules) {
    for (const int32_t readOnly : {1, 0, 2}) {
        // Every projector is forced to rebuild in each round. The outputs of the round before are
        // still there, so it is the cleared flag checked at the end that shows the job ran.
        dirtyFlags_.assign(kCount, 0xFF);
        Track(readOnly);
        for (int index = 0; index < kCount; ++index) {
            const FakeTransform& transform = transforms_[index];
            const Point scale = index % 3 == 1 ? transform.scale : Vector3{1, 1, 1};
            // The projector's y lies along the transform's -z, and its z along the transform's y.
            const Point x = Rotated(transform.rotation, {scale.x, 0, 0});
            const Point y = Rotated(transform.rotation, {0, 0, -scale.z});
            const Point z = Rotated(transform.rotation, {0, scale.y, 0});
            // Serves both as the way to the box's centre and as half its diagonal. Unscaled, the
            // radius is the root of 1 + 4 + 9, or 3.74. With the scale (2, 3, 4) the axes swap y
            // and z, and it is the root of 2^2 + 8^2 + 9^2 = 149, or 12.2.
            const Point halfDiagonal = x + y * 2 + z * 3;
            const Point centre = halfDiagonal + transform.position;
            EXPECT_TRUE(Near(frames_[index],
                             {Column(x, 0), Column(z, 0), Column(y, 0), Column(transform.position, 1)}));
            EXPECT_TRUE(Near(worlds_[index],
                             {Column(x * 2, 0), Column(y * 4, 0), Column(z * 6, 0), Column(centre, 1)},
                             1e-4f));
            EXPECT_TRUE(Near(spheres_[index],
                             {centre, static_cast<float>(std::sqrt(Dot(halfDiagonal, halfDiagonal)))},
                             1e-4f));
            EXPECT_EQ(dirtyFlags_[index], 0);
        }
    }
}

TEST_F(ProjectorTracking, RebuildsOnlyWhatChangedBeyondTheThreshold) {
    // The threshold of 0.01 applies to the squared change: 0.11 gives 0.0121 and rebuilds, 0.09
    // gives 0.0081 and doesn't. Projectors 0 to 2 each change one part, so that each comparison is
    // tested alone.
    transforms_[0].position.z += 0.11f;
    transforms_[1].rotation.w += 0.11f;
    transforms_[2].scale.y += 0.11f;
    transforms_[3].position.x += 0.09f;
    // Its move is too small to count, but the flag forces a rebuild.
    dirtyFlags_[3] = 1;
    // Three small changes at once add up to 0.0243. Nothing may be rebuilt, which shows that
    // position, rotation and scale are compared separately.
    transforms_[4].position.x += 0.09f;
    transforms_[4].rotation.x += 0.09f;
    transforms_[4].scale.x += 0.09f;
    // Unlike 1 and 0xFF, the value 2 doesn't ask for a rebuild, and it must be left as it is.
    dirtyFlags_[5] = 2;
    const Vector3 cachedPosition = positions_[3];
    Track(1);

    // The spheres start with radius 0, so a positive radius marks a projector that was rebuilt.
    for (int index = 0; index < kCount; ++index) EXPECT_EQ(spheres_[index].radius > 0, index < 4) << index;
    EXPECT_TRUE(Near(positions_[0], transforms_[0].position));
    EXPECT_TRUE(Near(rotations_[1], transforms_[1].rotation));
    EXPECT_TRUE(Near(scales_[2], transforms_[2].scale));
    // A rebuild forced by the flag alone uses the cached position, not the slightly moved one.
    EXPECT_TRUE(Near(frames_[3].c3, Column(cachedPosition, 1)));
    EXPECT_EQ(dirtyFlags_[5], 2);
}

class ProjectorBatches : public testing::Test {
protected:
    static constexpr int kCount = 600;

    // The candidates are the last projectors, last first.
    std::vector<int32_t> Build(int32_t candidateCount, float maximumDistance = 100) {
        // Six numbers hold the begin and end of three batches, enough for 600 projectors at 250
        // each.
        std::vector<int32_t> candidates(kCount), bounds(6);
        std::iota(candidates.rbegin(), candidates.rend(), 0);
        // The job must set the count even when there are no batches. If -1 were left, the resize
        // below would throw.
        int32_t batchCount = -1;
        KERNEL(BuildProjectorDrawBatchesJob)({View(sourceMatrices_),
                                              View(sourceInstances_),
                                              {},
                                              View(limits_),
                                              View(payloads_),
                                              View(parameters_),
                                              View(layers_),
                                              {},
                                              View(fadeFactors_),
                                              View(spheres_),
                                              {1, 2, 3},
                                              {},
                                              0x80000001,
                                              View(candidates),
                                              candidateCount,
                                              maximumDistance,
                                              View(matrices_),
                                              View(instances_),
                                              {reinterpret_cast<IndexRange*>(bounds.data())},
                                              &batchCount});
        bounds.resize(2 * batchCount);
        return bounds;
    }

    std::vector<Matrix> sourceMatrices_{kCount}, matrices_{kCount};
    std::vector<ProjectorInstance> sourceInstances_{kCount}, instances_{kCount};
    // The limit of 18 is extended by the sphere's radius of 2, so a projector can be seen up to a
    // distance of 20.
    std::vector<ProjectorDrawLimits> limits_{kCount, {18, 0.5f}};
    std::vector<Opaque<8>> payloads_{kCount};
    std::vector<Vector4> parameters_{kCount};
    // Parentheses matter here: braces would make a single element with the value 600.
    std::vector<int32_t> layers_ = std::vector<int32_t>(kCount);
    std::vector<float> fadeFactors_ = std::vector<float>(kCount, 0.5f);
    // The centres equal the camera position passed in Build(), so by default the distance is 0 and
    // nothing is culled or faded.
    std::vector<BoundingSphere> spheres_{kCount, {{1, 2, 3}, 2}};
};

TEST_F(ProjectorBatches, HoldAtMost250Instances) {
    // A last batch may be short, as with 251, and a negative number of candidates counts as none.
    const std::pair<int32_t, std::vector<int32_t>> cases[] = {
        {-1, {}}, {0, {}}, {250, {0, 250}}, {251, {0, 250, 250, 251}}, {600, {0, 250, 250, 500, 500, 600}}};
    for (const auto& [count, bounds] : cases) EXPECT_EQ(Build(count), bounds);
}

TEST_F(ProjectorBatches, CullAndFadeByLayerAndDistance) {
    constexpr float kCulled = -1;
    // The layer mask 0x80000001 shows layers 0 and 31, and only the low five bits of a layer
    // count, so 0x13F acts as 31. The smaller of the limit and the maximum applies, and a maximum
    // that is not a number is ignored. Fading runs from fadeStart to the full reach: at distance
    // 15 of 20 with a start of 0.5, half the fade is left, and 0.5 * 0.5 = 0.25. A start of 1
    // means no fading up to the edge.
    const struct {
        int32_t layer;
        float distance, maximum, fadeStart, fade;
    } cases[] = {
        {0, 5, 100, 0.5f, 0.5f},        {0x13F, 5, 100, 0.5f, 0.5f}, {1, 5, 100, 0.5f, kCulled},
        {0, 15, 100, 0.5f, 0.25f},      {0, 15, kNan, 0.5f, 0.25f},  {0, 20, 100, 0.5f, 0},
        {0, 20.1f, 100, 0.5f, kCulled}, {0, 9, 8, 0.75f, 0.2f},      {0, 11, 8, 0.5f, kCulled},
        {0, 20, 100, 1, 0.5f},
    };
    for (const auto& c : cases) {
        // Build(1) takes only the last projector as its candidate, so changing the last elements
        // is enough.
        layers_.back() = c.layer;
        spheres_.back().centre.y = 2 + c.distance;
        limits_.back().fadeStart = c.fadeStart;
        // The batch list is asked first, because after culling instances_[0] still holds the value
        // of an earlier case.
        EXPECT_FLOAT_EQ(Build(1, c.maximum).empty() ? kCulled : instances_[0].fade, c.fade) << &c - cases;
    }
}

TEST_F(ProjectorBatches, SurvivorsArePackedWithTheirOwnValues) {
    constexpr int kSurvivor = kCount - 2;
    using Floats = std::array<float, 16>;
    // Culls the first candidate, so that the second one, projector 598, must move up into slot 0.
    layers_.back() = 1;
    sourceMatrices_[kSurvivor] = Compose({1, 2, 3}, Turn({1, 1, 0}, 30), {4, 5, 6});
    sourceInstances_[kSurvivor] =
        std::bit_cast<ProjectorInstance>(Floats{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    parameters_[kSurvivor] = {21, 22, 23, 24};
    payloads_[kSurvivor] = std::bit_cast<Opaque<8>>(Vector2{31, 32});
    fadeFactors_[kSurvivor] = 41;

    ASSERT_EQ(Build(2), (std::vector{0, 1}));
    EXPECT_TRUE(Near(matrices_[0], sourceMatrices_[kSurvivor]));
    // The four parameters replace every fourth float, 4, 8, 12 and 16. The fade factor takes the
    // place of 13, unchanged at distance 0, and the payload that of 14 and 15. The other floats
    // come from the source instance.
    EXPECT_EQ(std::bit_cast<Floats>(instances_[0]),
              (Floats{1, 2, 3, 21, 5, 6, 7, 22, 9, 10, 11, 23, 41, 31, 32, 24}));
}

}  // namespace
}  // namespace Pelora::Testing
