#pragma once

// Ways to get underneath an unchanged DLL. Hooks stay for the life of the process.

#include "platform/Win32.h"

#include <cstring>

namespace Pelora::Testing {

// Stores the replacement and returns what was there before.
void* ReplacePointer(void** slot, void* replacement);

// Redirects a module's calls of a function that it imports, at load time or delayed, from whichever
// DLL. Returns the real function; null when the module does not import it.
void* HookImport(HMODULE module, const char* function, void* replacement);

template <class Function>
Function* HookImport(HMODULE module, const char* function, Function* replacement) {
    return reinterpret_cast<Function*>(HookImport(module, function, reinterpret_cast<void*>(replacement)));
}

// Redirects a COM method for every object that shares this one's table, and keeps the function that
// was there in original. Hooking again with the same replacement does nothing.
template <class Object, class Method, class Function>
void HookMethod(Object* object, Method method, Function* replacement, Function*& original) {
    // The first word of a pointer to a virtual member is its byte offset in the table, plus one.
    uintptr_t offset = 0;
    std::memcpy(&offset, &method, sizeof(offset));
    void** slot = *reinterpret_cast<void***>(object) + offset / sizeof(void*);
    if (*slot == reinterpret_cast<void*>(replacement)) return;
    original = reinterpret_cast<Function*>(*slot);
    ReplacePointer(slot, reinterpret_cast<void*>(replacement));
}

}  // namespace Pelora::Testing
