#pragma once

#include <windows.h>

#include <memory>

// A relic of 16-bit Windows that would rename our export and the media engine's method.
#undef GetCurrentTime

namespace Pelora {

struct HandleCloser {
    void operator()(HANDLE handle) const { CloseHandle(handle); }
};

// Owns a kernel handle. Null means none, so INVALID_HANDLE_VALUE must never be stored.
using UniqueHandle = std::unique_ptr<void, HandleCloser>;

// Null when the module is null or has no such export.
template <class Function>
Function* FindExport(HMODULE module, const char* name) {
    return module ? reinterpret_cast<Function*>(reinterpret_cast<void*>(GetProcAddress(module, name)))
                  : nullptr;
}

// Keeps the library that calls this in memory until the process ends, however often it is freed.
inline bool PinThisModule() {
    HMODULE module = nullptr;
    return GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                              reinterpret_cast<LPCWSTR>(&PinThisModule), &module);
}

}  // namespace Pelora
