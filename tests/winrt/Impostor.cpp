// Stands in a game's folder under the name of a system library. Once loaded, it adds its path, and a
// line end, to PELORA_IMPOSTORS_LOADED and refuses to stay, so that whoever loaded it carries on as if
// the library were missing.

#include "platform/Win32.h"

#include <string>

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, void*) {
    if (reason != DLL_PROCESS_ATTACH) return TRUE;
    wchar_t path[MAX_PATH] = L"";
    GetModuleFileNameW(module, path, MAX_PATH);
    wchar_t loaded[4096] = L"";
    GetEnvironmentVariableW(L"PELORA_IMPOSTORS_LOADED", loaded, std::size(loaded));
    SetEnvironmentVariableW(L"PELORA_IMPOSTORS_LOADED", (std::wstring(loaded) + path + L"\n").c_str());
    return FALSE;
}
