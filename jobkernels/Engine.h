#pragma once

#include "include/JobKernels.h"

namespace Pelora::Kernels {

struct TransformHandle {
    uint64_t enginePrivate[2];
};

enum class Allocator : int32_t { Temporary = 2 };

struct EngineFunctions {
    void (*abort)();  // bound, but never called
    bool (*getWorkStealingRange)(WorkRanges* ranges, int32_t worker, int32_t& begin, int32_t& end);
    const int32_t* (*getSortedToUserIndex)(void* transformArray);
    const TransformHandle* (*getSortedTransformAccess)(void* transformArray);
    void (*getPosition)(TransformHandle& transform, Vector3& out);
    void (*getRotation)(TransformHandle& transform, Quaternion& out);
    void (*getLocalScale)(TransformHandle& transform, Vector3& out);
    void (*getLocalToWorldMatrix)(TransformHandle& transform, Matrix& out);
    void (*slerp)(const Vector3& a, const Vector3& b, float t, Vector3& out);
    void (*free)(void* memory, Allocator allocator);
    void* (*malloc)(int64_t size, int32_t alignment, Allocator allocator);
};

// Both are written by the initialisers, on one thread and before any kernel runs; then only read.
extern EngineFunctions engine;
extern Quaternion ProjectorAxisRotation;

void BindEngineFunctions(Resolver* resolve);
void InitializeStatics();

}  // namespace Pelora::Kernels
