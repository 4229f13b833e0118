#pragma once

// This folder is compiled twice, and all of it, inline functions included, lives in the namespace of the
// build. The linker keeps one copy of an inline function that two builds share, and it might be the
// AVX2 one; for the same reason nothing here calls the standard library.

#include "include/JobKernels.h"

#ifdef __AVX2__
#define PELORA_THIS_BUILD Avx2
#else
#define PELORA_THIS_BUILD Sse2
#endif

#define PELORA_DECLARE_KERNEL(slot, hash, Kernel) Signature::Kernel Kernel;

namespace Pelora::Kernels::Sse2 {
PELORA_KERNEL_ENTRIES(PELORA_DECLARE_KERNEL)
}

namespace Pelora::Kernels::Avx2 {
PELORA_KERNEL_ENTRIES(PELORA_DECLARE_KERNEL)
}
