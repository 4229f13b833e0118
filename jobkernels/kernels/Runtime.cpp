/*
 * Answers a fixed probe value, and reads and writes the calling thread's SSE control and status
 * register.
 */
#include "jobkernels/kernels/Builds.h"

namespace Pelora::Kernels::PELORA_THIS_BUILD {

int32_t RuntimeProbe() {
    return 1;
}

uint32_t GetFloatingPointControl() {
    return __builtin_ia32_stmxcsr();
}

void SetFloatingPointControl(uint32_t value) {
    constexpr uint32_t kDefinedBits = 0xFFFF;  // loading a reserved bit faults
    __builtin_ia32_ldmxcsr(value & kDefinedBits);
}

}  // namespace Pelora::Kernels::PELORA_THIS_BUILD
