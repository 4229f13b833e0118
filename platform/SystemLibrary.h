#pragma once

#include "platform/Win32.h"

namespace Pelora {

// Loads a library of the system by its name from the system folder alone: the usual search would
// look in the game's folder first, where anybody who can write there could plant one of that name.
// The libraries that the plugins load late, on first use, are looked up in the same way.
inline HMODULE LoadSystemLibrary(const wchar_t* name) {
    return LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
}

}  // namespace Pelora
