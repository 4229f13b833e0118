/*
 * Loads the spatialiser library by its bare name or, failing that, from the folder of the plugin's
 * own module.
 */
#include "PeloraVideoDesktop/transforms/Audio360Library.h"

#include "PeloraVideoDesktop/transforms/Audio360.h"
#include "platform/Guard.h"
#include "platform/Win32.h"

#include <versionhelpers.h>

#include <cfloat>
#include <string>

namespace Quen {
namespace {

bool LoadFromPluginFolder() {
    constexpr DWORD kCapacity = 2048;
    std::wstring path(kCapacity, L'\0');
    const HMODULE plugin = GetModuleHandleW(L"PeloraVideo.dll");
    const DWORD length = plugin ? GetModuleFileNameW(plugin, path.data(), kCapacity) : 0;
    // A length equal to the capacity means that the path was cut off.
    if (length == 0 || length >= kCapacity) return false;
    path.resize(path.find_last_of(L"\\/", length) + 1);
    path += Audio360::kLibraryName;
    return LoadLibraryW(path.c_str()) != nullptr;
}

}  // namespace

bool LoadAudio360Library() noexcept {
    if (!IsWindows10OrGreater()) return false;
    // Loading the library may switch denormal numbers off, on a thread that is the host's.
    const unsigned int denormalControl = _controlfp(0, 0) & _MCW_DN;
    const bool isLoaded =
        LoadLibraryW(Audio360::kLibraryName) || Pelora::GuardOr(false, LoadFromPluginFolder);
    // The mask limits this to the denormal bits, so the thread's other floating-point settings
    // stay as they are. It runs whether or not the load succeeded.
    _controlfp(denormalControl, _MCW_DN);
    return isLoaded;
}

}  // namespace Quen
