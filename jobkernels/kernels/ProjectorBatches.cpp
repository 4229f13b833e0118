/*
 * Culls the candidate projectors by layer and by distance from the camera and packs the survivors'
 * matrices and instance data, without gaps, at the front of the output arrays. The packed run is
 * then cut into consecutive index ranges, which need the count that the culling pass returns.
 */
#include "jobkernels/kernels/Vector.h"

namespace Pelora::Kernels::PELORA_THIS_BUILD {
namespace {

constexpr int32_t kInstancesPerBatch = 250;

bool IsOnVisibleLayer(const ProjectorBatchesRecord& job, int32_t projector) {
    // The mask keeps the shift within 0 to 31, since a longer one could be undefined; layer 33
    // tests bit 1.
    return (job.layerMask >> (job.layers[projector] & 31)) & 1;
}

ProjectorInstance MakeInstance(const ProjectorBatchesRecord& job, int32_t projector, float fade) {
    const Vector4* rows = job.sourceInstances[projector].rows;
    const Vector4 parameters = job.parameters[projector];
    return {
        .rows = {Extend(Xyz(rows[0]), parameters.x), Extend(Xyz(rows[1]), parameters.y),
                 Extend(Xyz(rows[2]), parameters.z)},
        .fade = fade * job.fadeFactors[projector],
        .payload = job.payloads[projector],
        .lastParameter = parameters.w,
    };
}

// Returns how many instances it wrote.
int32_t WriteVisibleInstances(const ProjectorBatchesRecord& job) {
    int32_t count = 0;
    for (int32_t candidate = 0; candidate < job.candidateCount; ++candidate) {
        const int32_t projector = job.candidates[candidate];
        if (!IsOnVisibleLayer(job, projector)) continue;

        const auto [centre, radius] = job.spheres[projector];
        const auto [drawDistance, fadeStart] = job.drawLimits[projector];
        const float distance = Length(job.cameraPosition - centre);
        // Adding the radius keeps a sphere until all of it is out of range.
        const float limit = Min(job.maximumDrawDistance, drawDistance) + radius;
        if (distance > limit) continue;

        job.matrices[count] = job.sourceMatrices[projector];
        // With a limit of 100 and a fadeStart of 0.8 the fade takes the last 20 units, so a
        // distance of 90 gives 0.5. A fadeStart of 1 gives full strength up to the limit.
        job.instances[count] =
            MakeInstance(job, projector, ClampedRatio(limit - distance, (1 - fadeStart) * limit));
        ++count;
    }
    return count;
}

}  // namespace

void BuildProjectorDrawBatchesJob(const ProjectorBatchesRecord& job) {
    const int32_t instanceCount = WriteVisibleInstances(job);
    int32_t batchCount = 0;
    for (int32_t begin = 0; begin < instanceCount;) {
        // 600 instances become {0, 250}, {250, 500} and {500, 600}; none at all gives no batch.
        const int32_t end = begin + Min(instanceCount - begin, kInstancesPerBatch);
        job.batches[batchCount++] = {begin, end};
        begin = end;
    }
    *job.batchCount = batchCount;
}

}  // namespace Pelora::Kernels::PELORA_THIS_BUILD
