/*
 * Binds the engine's functions by name into one shared table and sets the one rotation constant.
 * Both globals are zero from load, so a kernel can use neither until BindEngineFunctions and
 * InitializeStatics have run.
 */
#include "jobkernels/Engine.h"

namespace Pelora::Kernels {

constinit EngineFunctions engine{};
constinit Quaternion ProjectorAxisRotation{};

void BindEngineFunctions(Resolver* resolve) {
    // The member's own type picks the cast, so each signature is stated once, in EngineFunctions.
    // Whatever the resolver returns is stored unchecked, and binding again overwrites it.
    const auto bind = [resolve]<class Function>(Function*& function, const char* name) {
        function = reinterpret_cast<Function*>(resolve(name));
    };
    bind(engine.abort, "burst_abort");
    bind(engine.getWorkStealingRange, "Unity.Jobs.LowLevel.Unsafe.JobsUtility::GetWorkStealingRange");
    bind(engine.getSortedToUserIndex, "UnityEngine.Jobs.TransformAccessArray::GetSortedToUserIndex");
    bind(engine.getSortedTransformAccess, "UnityEngine.Jobs.TransformAccessArray::GetSortedTransformAccess");
    bind(engine.getPosition, "UnityEngine.Jobs.TransformAccess::GetPosition");
    bind(engine.getRotation, "UnityEngine.Jobs.TransformAccess::GetRotation");
    bind(engine.getLocalScale, "UnityEngine.Jobs.TransformAccess::GetLocalScale");
    bind(engine.getLocalToWorldMatrix, "UnityEngine.Jobs.TransformAccess::GetLocalToWorldMatrix");
    bind(engine.slerp, "UnityEngine.Vector3::Slerp_Injected");
    bind(engine.free, "Unity.Collections.LowLevel.Unsafe.UnsafeUtility::Free");
    bind(engine.malloc, "Unity.Collections.LowLevel.Unsafe.UnsafeUtility::Malloc");
}

void InitializeStatics() {
    // Half the angle goes in: sin(-45 degrees) = -0.7071 for x, cos(-45 degrees) = 0.7071 for w.
    ProjectorAxisRotation = {-0.70710677f, 0, 0, 0.70710677f};  // -90 degrees about X
}

}  // namespace Pelora::Kernels
