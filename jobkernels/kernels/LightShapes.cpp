#include "jobkernels/Elementary.h"
#include "jobkernels/kernels/Matrix.h"
#include "jobkernels/kernels/WorkStealing.h"

namespace Pelora::Kernels::PELORA_THIS_BUILD {
namespace {

float HalfAngleRadians(const LightRecord& light) {
    return 0.5f * light.spotAngleDegrees * kRadiansPerDegree;
}

// The view-space point with its depth, which grows away from the eye, as z.
Vector3 ToView(const Matrix& worldToView, Vector3 point) {
    const Vector4 view = worldToView * Extend(point, 1);
    return {view.x, view.y, -view.z};
}

// A spot light fills a sector of its sphere. Toward and away from the eye the sphere's bound holds only
// if that direction lies within the cone; otherwise the apex or the rim of the cap is the extreme.
DepthRange NarrowToCone(DepthRange range, const Matrix& worldToView, const LightRecord& light, Vector3 apex) {
    constexpr float kRightAngle = 1.5707964f;
    const float halfAngle = HalfAngleRadians(light);
    const float cosine = Cosine(halfAngle);
    const float height = light.range * cosine;
    const Vector3 cap = ToView(worldToView, light.position + light.direction * height);
    const Vector3 axis = cap - apex;
    const float capRadius = height * Sine(halfAngle) / Sine(kRightAngle - halfAngle);
    const float rimDepth = capRadius * SquareRoot(1 - Square(axis.z) / SquaredLength(axis));

    if (height * cosine > -axis.z) range.nearDepth = Min(cap.z - rimDepth, apex.z);
    if (height * cosine > axis.z) range.farDepth = Max(cap.z + rimDepth, apex.z);
    return range;
}

DepthRange FindDepthRange(const Matrix& worldToView, const LightRecord& light) {
    const Vector3 centre = ToView(worldToView, light.position);
    DepthRange range = {centre.z - light.range, centre.z + light.range};
    if (light.type == LightType::Spot) range = NarrowToCone(range, worldToView, light, centre);
    return {Max(range.nearDepth, 0.0f), Max(range.farDepth, 0.0f)};
}

}  // namespace

void ExtractLightShapesJob(const ExtractLightShapesRecord& job, void*, void*, WorkRanges* ranges,
                           int32_t worker) {
    ForEachStolenIndex(ranges, worker, [&](int32_t index) {
        const LightRecord& light = job.lights[index];
        job.shapes.types[index] = light.type;
        job.shapes.ranges[index] = light.range;
        job.shapes.directions[index] = light.direction;
        job.shapes.positions[index] = light.position;
        job.shapes.coneRadii[index] = light.range * Tangent(HalfAngleRadians(light));
    });
}

void LightDepthRangeJob(const LightDepthRangeRecord& job, void*, void*, WorkRanges* ranges, int32_t worker) {
    ForEachStolenIndex(ranges, worker, [&](int32_t index) {
        const DepthRange range = FindDepthRange(job.worldToView, job.lights[index]);
        job.depthRanges[index] = range;
        job.meanDepths[index] = 0.5f * (range.nearDepth + range.farDepth);
    });
}

}  // namespace Pelora::Kernels::PELORA_THIS_BUILD
