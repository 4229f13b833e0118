#include "include/JobKernels.h"
#include "jobkernels/Engine.h"
#include "jobkernels/Processor.h"
#include "jobkernels/kernels/Builds.h"

// Most exported names are no C++ identifiers, so each function is given its symbol.
#define PELORA_EXPORT_AS(name, declaration)      \
    __declspec(dllexport) declaration asm(name); \
    declaration

namespace Pelora::Kernels {
namespace {

void* KernelEntryTable[kEntryCount];

void FillEntryTable(bool useAvx2) {
#define PELORA_FILL_SLOT(slot, hash, Kernel) \
    KernelEntryTable[slot] = reinterpret_cast<void*>(useAvx2 ? Avx2::Kernel : Sse2::Kernel);
    PELORA_KERNEL_ENTRIES(PELORA_FILL_SLOT)
}

}  // namespace

PELORA_EXPORT_AS("burst.initialize", void Initialize(Resolver* resolve)) {
    const bool useAvx2 = GetProcessorLevel(GetProcessor().features) >= ProcessorLevel::Avx2;
    // The resolver is asked once for each entry, as by the entries' own initialisers; its last answers stand.
    for (int slot = 0; slot < kEntryCount; ++slot) BindEngineFunctions(resolve);
    InitializeStatics();
    FillEntryTable(useAvx2);
}

#define PELORA_DEFINE_INITIALIZERS(id, suffix)                                           \
    PELORA_EXPORT_AS("burst.initialize.externals." suffix,                               \
                     void InitializeExternals##id(Resolver* resolve)) {                  \
        BindEngineFunctions(resolve);                                                    \
    }                                                                                    \
    PELORA_EXPORT_AS("burst.initialize.statics." suffix, void InitializeStatics##id()) { \
        InitializeStatics();                                                             \
    }

// An entry is a bare jump through its slot, which leaves the registers and the stack to the kernel.
#define PELORA_DEFINE_ENTRY(slot, hash, Kernel)                         \
    PELORA_EXPORT_AS(hash, __attribute__((naked)) void Entry##slot()) { \
        asm("jmp *%0" : : "m"(KernelEntryTable[slot]));                 \
    }                                                                   \
    PELORA_DEFINE_INITIALIZERS(slot##Avx2, hash "_avx2")                \
    PELORA_DEFINE_INITIALIZERS(slot##Sse2, hash "_x64_sse2")

PELORA_KERNEL_ENTRIES(PELORA_DEFINE_ENTRY)

}  // namespace Pelora::Kernels
