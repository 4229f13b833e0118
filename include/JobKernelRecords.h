#pragma once

// The values and job records that the engine's scripts hand to JobKernels.dll. They live in the
// scripts' memory and are used in place; the scripts answer for array sizes and indices.

#include <stddef.h>
#include <stdint.h>

namespace Pelora::Kernels {

struct Vector2 {
    float x, y;
};

struct Vector3 {
    float x, y, z;
};

struct Vector4 {
    float x, y, z, w;
};

using Quaternion = Vector4;

// Four columns; the last holds the translation.
struct Matrix {
    Vector4 c0, c1, c2, c3;
};

struct PoseRecord {
    Vector3 position;
    Quaternion rotation;
};
static_assert(sizeof(PoseRecord) == 28 && alignof(PoseRecord) == 4);

// A script's bool: only the lowest bit counts.
using Flag = uint8_t;

// Bytes that mean something to the scripts alone.
template <size_t size>
struct Opaque {
    uint8_t bytes[size];
};

template <class Element>
struct ArrayView {
    Element* elements;
    int32_t length;
    int32_t allocator;

    // Always inlined, so that the two instruction-set builds never share a copy.
    [[gnu::always_inline]] Element& operator[](int64_t index) const { return elements[index]; }
};
static_assert(sizeof(ArrayView<float>) == 16);

// From begin up to, but without, end.
struct IndexRange {
    int32_t begin, end;
};

// The engine's record of how a job's indices are shared out among its workers.
struct WorkRanges {
    Opaque<16> enginePrivate;
    const IndexRange* rangeOfWorker;
};
static_assert(offsetof(WorkRanges, rangeOfWorker) == 16);

// Tweens

// Every other value clamps as well.
enum class WrapMode : int32_t { Clamp = 0, Loop = 2, PingPong = 4 };

// A curve as one or more samples, equally spaced over the inputs 0 to 1.
struct BakedCurve {
    ArrayView<const float> samples;
    WrapMode preWrap;
    WrapMode postWrap;
};
static_assert(sizeof(BakedCurve) == 24 && offsetof(BakedCurve, preWrap) == 16);

// One step of one animated value.
template <class Value>
struct TweenRecord {
    Value base;  // read by the colour blend modes only
    Value origin;
    Value target;
    uint8_t progress;  // 255 is the end of the curve
    BakedCurve curve;
    Value current;
    float blend;  // how much of the remaining way the current value moves
    ArrayView<Value> output;
};

template <class Value, class Record = TweenRecord<Value>>
consteval bool HasTweenLayout(size_t progress, size_t curve, size_t blend, size_t output, size_t size) {
    return offsetof(Record, progress) == progress && offsetof(Record, curve) == curve &&
           offsetof(Record, blend) == blend && offsetof(Record, output) == output && sizeof(Record) == size;
}
static_assert(HasTweenLayout<float>(12, 16, 44, 48, 64));
static_assert(HasTweenLayout<Vector2>(24, 32, 64, 72, 88));
static_assert(HasTweenLayout<Vector3>(36, 40, 76, 80, 96));
static_assert(HasTweenLayout<Vector4>(48, 56, 96, 104, 120));

// Every other value blends nothing either.
enum class ColorBlendMode : uint8_t { None = 0, Add = 1, Interpolate = 2 };

// A tween whose value is blended with its base colour.
struct ColorTweenRecord {
    TweenRecord<Vector4> tween;
    ColorBlendMode mode;
    float amount;
};
static_assert(sizeof(ColorTweenRecord) == 128 && offsetof(ColorTweenRecord, mode) == 120 &&
              offsetof(ColorTweenRecord, amount) == 124);

// Lights

// A light of any other type is bounded by its sphere.
enum class LightType : int32_t { Spot = 0 };

// One light of the scene, in world space.
struct LightRecord {
    LightType type;
    Opaque<64> afterType;
    Vector3 direction;  // of unit length
    Opaque<4> afterDirection;
    Vector3 position;
    Opaque<4> afterPosition;
    float range;
    float spotAngleDegrees;  // of the whole cone
    Opaque<8> afterSpotAngle;
};
static_assert(sizeof(LightRecord) == 116 && offsetof(LightRecord, direction) == 68 &&
              offsetof(LightRecord, position) == 84 && offsetof(LightRecord, range) == 100 &&
              offsetof(LightRecord, spotAngleDegrees) == 104);

// The view depths between which a light shines.
struct DepthRange {
    float nearDepth, farDepth;
};

// The lowest and the highest index of a light that reaches a depth bin.
struct DepthBin {
    static constexpr uint16_t kNoLight = 0xFFFF;
    uint16_t lowestLight, highestLight;
};

// What culling needs of each light, as one array a field.
struct LightShapes {
    ArrayView<LightType> types;  // its length is the light count
    ArrayView<float> ranges;
    ArrayView<Vector3> directions;
    ArrayView<Vector3> positions;
    ArrayView<float> coneRadii;
};

// Lights in, shapes out.
struct ExtractLightShapesRecord {
    ArrayView<const LightRecord> lights;
    LightShapes shapes;
};
static_assert(sizeof(ExtractLightShapesRecord) == 96 && offsetof(ExtractLightShapesRecord, shapes) == 16);

// Lights in; their depth ranges and the middles of those out.
struct LightDepthRangeRecord {
    Matrix worldToView;
    ArrayView<const LightRecord> lights;
    ArrayView<DepthRange> depthRanges;
    ArrayView<float> meanDepths;
};
static_assert(sizeof(LightDepthRangeRecord) == 112 && offsetof(LightDepthRangeRecord, lights) == 64);

// Both arrays are twice as long as the data; their second halves are scratch.
struct RadixSortRecord {
    ArrayView<uint32_t> keys;
    ArrayView<int32_t> indices;  // out: where each key was before
};
static_assert(sizeof(RadixSortRecord) == 32);

// Each source element goes to its own destination index.
template <class Element>
struct ScatterRecord {
    ArrayView<const int32_t> destinationIndices;
    ArrayView<const Element> source;
    ArrayView<Element> destination;
};
static_assert(sizeof(ScatterRecord<LightRecord>) == 48);

// A depth falls into bin trunc(binScale * sqrt(depth)) - binOffset. At most 65535 lights.
struct LightZBinRecord {
    ArrayView<DepthBin> bins;
    ArrayView<const DepthRange> depthRanges;
    int32_t binOffset;
    float binScale;
};
static_assert(sizeof(LightZBinRecord) == 40 && offsetof(LightZBinRecord, binOffset) == 32);

// A view cut into rows or into columns. Dot(Cross(halfAlong, halfAcross), toCentre) must be positive.
struct LightSliceMaskRecord {
    float sliceStep;  // the width of a slice, as a fraction of the view
    Vector3 eye;
    Vector3 toCentre;  // of the view rectangle
    Vector3 halfAlong;
    Vector3 halfAcross;
    LightShapes shapes;
    int32_t bitsPerSlice;
    ArrayView<uint32_t> masks;  // cleared by the caller: the job only sets bits
};
static_assert(offsetof(LightSliceMaskRecord, halfAcross) == 40 &&
              offsetof(LightSliceMaskRecord, shapes) == 56 &&
              offsetof(LightSliceMaskRecord, bitsPerSlice) == 136 &&
              offsetof(LightSliceMaskRecord, masks) == 144);

// Row and column masks in; tile masks out, row after row.
struct CombineTileMasksRecord {
    int32_t columnCount;
    Opaque<4> afterColumnCount;
    int32_t wordsPerMask;
    ArrayView<const uint32_t> rowMasks;
    ArrayView<const uint32_t> columnMasks;
    ArrayView<uint32_t> tileMasks;
};
static_assert(sizeof(CombineTileMasksRecord) == 64 && offsetof(CombineTileMasksRecord, wordsPerMask) == 8 &&
              offsetof(CombineTileMasksRecord, rowMasks) == 16);

// Projectors

// The engine's transforms that a transform job runs over.
struct TransformJobRecord {
    void* transformArray;
    int32_t readOnly;  // 1: the workers steal ranges; otherwise each has a fixed one
};
static_assert(offsetof(TransformJobRecord, readOnly) == 8);

// Where a projector's frame comes from. Every other value means FromPose.
enum class ProjectorMode : int32_t { FromPose = 0, FromLocalToWorld = 1 };

struct BoundingSphere {
    Vector3 centre;
    float radius;
};

// The caches and flags are kept by the scripts from frame to frame; the last three arrays are outputs.
struct TrackProjectorsRecord {
    ArrayView<Vector3> positions;
    ArrayView<Quaternion> rotations;
    ArrayView<Vector3> scales;
    ArrayView<Flag> dirtyFlags;
    ArrayView<const ProjectorMode> modes;
    ArrayView<const Matrix> localMatrices;
    ArrayView<Matrix> worldMatrices;
    ArrayView<Matrix> frameMatrices;  // with columns 1 and 2 exchanged
    ArrayView<BoundingSphere> spheres;
    float squaredChangeThreshold;
};
static_assert(offsetof(TrackProjectorsRecord, dirtyFlags) == 48 &&
              offsetof(TrackProjectorsRecord, worldMatrices) == 96 &&
              offsetof(TrackProjectorsRecord, squaredChangeThreshold) == 144);

struct ProjectorDrawLimits {
    float drawDistance;
    float fadeStart;  // as a fraction of the distance at which the projector is culled
};

// What the projector shader gets for an instance. Of a source record only the rows' x, y, z are used.
struct ProjectorInstance {
    Vector4 rows[3];  // w: the first three parameters
    float fade;
    Opaque<8> payload;
    float lastParameter;
};
static_assert(sizeof(ProjectorInstance) == 64 && offsetof(ProjectorInstance, fade) == 48 &&
              offsetof(ProjectorInstance, lastParameter) == 60);

// All projectors and one camera in; the instances to draw and their batches out.
struct ProjectorBatchesRecord {
    ArrayView<const Matrix> sourceMatrices;
    ArrayView<const ProjectorInstance> sourceInstances;
    Opaque<16> afterSourceInstances;
    ArrayView<const ProjectorDrawLimits> drawLimits;
    ArrayView<const Opaque<8>> payloads;
    ArrayView<const Vector4> parameters;
    ArrayView<const int32_t> layers;
    Opaque<16> afterLayers;
    ArrayView<const float> fadeFactors;
    ArrayView<const BoundingSphere> spheres;
    Vector3 cameraPosition;
    Opaque<12> afterCameraPosition;
    uint32_t layerMask;
    ArrayView<const int32_t> candidates;
    int32_t candidateCount;
    float maximumDrawDistance;
    ArrayView<Matrix> matrices;
    ArrayView<ProjectorInstance> instances;
    ArrayView<IndexRange> batches;
    int32_t* batchCount;
};
static_assert(sizeof(ProjectorBatchesRecord) == 272 && offsetof(ProjectorBatchesRecord, drawLimits) == 48 &&
              offsetof(ProjectorBatchesRecord, fadeFactors) == 128 &&
              offsetof(ProjectorBatchesRecord, layerMask) == 184 &&
              offsetof(ProjectorBatchesRecord, candidates) == 192 &&
              offsetof(ProjectorBatchesRecord, matrices) == 216);

}  // namespace Pelora::Kernels
