#include "platform/SystemLibrary.h"

#include <delayimp.h>

namespace {

// Null lets the loader go on with its usual search, which it does only for a library that the
// system folder lacks; the plugins test for those before they call into them.
FARPROC WINAPI LoadDelayedFromSystemFolder(unsigned notification, PDelayLoadInfo load) {
    if (notification != dliNotePreLoadLibrary) return nullptr;
    return reinterpret_cast<FARPROC>(LoadLibraryExA(load->szDll, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32));
}

}  // namespace

extern "C" PfnDliHook __pfnDliNotifyHook2 = LoadDelayedFromSystemFolder;
