/*
 * Compares each transform's position, rotation and local scale with cached values, and recomputes
 * the projector's matrices and bounding sphere when one of them has changed enough or the dirty
 * flag is set. Work runs in the transform array's sorted order, and a table maps each sorted
 * position back to the index that the job's own arrays use.
 */
#include "jobkernels/kernels/Matrix.h"
#include "jobkernels/kernels/Quaternion.h"
#include "jobkernels/kernels/WorkStealing.h"

namespace Pelora::Kernels::PELORA_THIS_BUILD {
namespace {

template <class Value>
Value Read(void (*get)(TransformHandle&, Value&), TransformHandle& transform) {
    Value value{};
    get(transform, value);
    return value;
}

// A smaller change leaves the cache alone, so that a slow drift adds up until it counts.
template <class Value>
bool UpdateCache(Value& cached, Value current, float squaredThreshold) {
    // The threshold is the square of a distance: 0.0001 lets changes of up to 0.01 pass. Rotations
    // are compared by component, so q and -q count as different although they turn alike.
    const bool hasChanged = SquaredLength(cached - current) > squaredThreshold;
    if (hasChanged) cached = current;
    return hasChanged;
}

Matrix FrameFromLocalToWorld(const Matrix& localToWorld) {
    const Basis axes = BasisFromQuaternion(ProjectorAxisRotation);
    return {TransformDirection(localToWorld, axes.right), TransformDirection(localToWorld, axes.up),
            TransformDirection(localToWorld, axes.forward), localToWorld.c3};
}

Matrix FrameFromPose(Vector3 position, Quaternion rotation) {
    // The axis rotation is the right operand and so is applied first, in the projector's own
    // space. No scale enters this frame, unlike the one taken from the local-to-world matrix.
    const Basis axes = BasisFromQuaternion(Multiply(rotation, ProjectorAxisRotation));
    return {Extend(axes.right, 0), Extend(axes.up, 0), Extend(axes.forward, 0), Extend(position, 1)};
}

// The sphere through two opposite corners of the unit cube's image.
BoundingSphere BoundBox(const Matrix& box) {
    // Columns of length 2 along the axes give a half diagonal of (1, 1, 1) and a radius of about
    // 1.73. The first three columns need a w of 0, because the length is taken over all four
    // components.
    const Vector4 halfDiagonal = (box.c0 + box.c1 + box.c2) * 0.5f;
    const Vector4 high = box.c3 + halfDiagonal;
    const Vector4 low = box.c3 - halfDiagonal;
    return {Xyz((high + low) * 0.5f), 0.5f * Length(high - low)};
}

void Rebuild(const TrackProjectorsRecord& job, int32_t projector, TransformHandle& transform) {
    // The pose uses the cached position, so the cache has to be updated before this runs.
    const Matrix frame = job.modes[projector] == ProjectorMode::FromLocalToWorld
                             ? FrameFromLocalToWorld(Read(engine.getLocalToWorldMatrix, transform))
                             : FrameFromPose(job.positions[projector], Read(engine.getRotation, transform));
    const Matrix world = frame * job.localMatrices[projector];
    // The stored frame has its second and third columns swapped; the world matrix above is built
    // from the unswapped one.
    job.frameMatrices[projector] = {frame.c0, frame.c2, frame.c1, frame.c3};
    job.worldMatrices[projector] = world;
    job.spheres[projector] = BoundBox(world);
    job.dirtyFlags[projector] = 0;
}

void Track(const TrackProjectorsRecord& job, int32_t projector, TransformHandle transform) {
    const float threshold = job.squaredChangeThreshold;
    // All three results are taken before they are combined. Calls placed inside the || would be
    // skipped after the first true one, leaving the later caches stale.
    const bool moved = UpdateCache(job.positions[projector], Read(engine.getPosition, transform), threshold);
    const bool turned = UpdateCache(job.rotations[projector], Read(engine.getRotation, transform), threshold);
    const bool scaled = UpdateCache(job.scales[projector], Read(engine.getLocalScale, transform), threshold);
    if (moved || turned || scaled || IsSet(job.dirtyFlags[projector])) Rebuild(job, projector, transform);
}

}  // namespace

void TrackProjectorTransformsJob(const TrackProjectorsRecord& job, const TransformJobRecord& transforms,
                                 void*, WorkRanges* ranges, int32_t worker) {
    const int32_t* projectors = engine.getSortedToUserIndex(transforms.transformArray);
    const TransformHandle* handles = engine.getSortedTransformAccess(transforms.transformArray);
    const auto track = [&](int32_t sorted) { Track(job, projectors[sorted], handles[sorted]); };
    if (transforms.readOnly == 1) {
        ForEachStolenIndex(ranges, worker, track);
    } else {
        // Here a worker handles just the range assigned to it and takes nothing from the others.
        const IndexRange range = ranges->rangeOfWorker[worker];
        for (int32_t sorted = range.begin; sorted < range.end; ++sorted) track(sorted);
    }
}

}  // namespace Pelora::Kernels::PELORA_THIS_BUILD
