/*
 * Swaps pointers in import tables and method tables so that calls land in test code.
 */
#include "tests/support/Hooks.h"

#include "tests/support/ModuleImage.h"

namespace Pelora::Testing {

void* ReplacePointer(void** slot, void* replacement) {
    // The page stays writable: another thread may be replacing a neighbour.
    DWORD previousProtection = 0;
    VirtualProtect(slot, sizeof(*slot), PAGE_EXECUTE_READWRITE, &previousProtection);
    return InterlockedExchangePointer(slot, replacement);
}

void* HookImport(HMODULE module, const char* function, void* replacement) {
    void* real = nullptr;
    for (const ModuleImport& import : ListImports(module)) {
        if (import.function != function) continue;
        // Resolved from the library, not read from the slot: a delayed import's slot holds a
        // loading stub until its first call.
        real = FindExport<void>(LoadLibraryA(import.library.c_str()), function);
        ReplacePointer(import.slot, replacement);
    }
    return real;
}

}  // namespace Pelora::Testing
