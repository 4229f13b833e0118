#include "tests/standins/winrt/RuntimeStandIn.h"

#include "platform/winrt/Activation.h"
#include "tests/support/Files.h"

#include <stdexcept>

namespace Pelora::Testing {

RuntimeStandIn& InstallRuntimeStandIn() {
    using namespace WinRT::ClassName;
    // Once it is loaded from here, the plugin finds it by its bare name.
    const std::wstring path = ToWindowsPath(BuildPath("bin/winrt/Windows.Media.Playback.MediaPlayer.dll"));
    const auto getStandIn = FindExport<RuntimeStandIn*()>(LoadLibraryW(path.c_str()), "GetRuntimeStandIn");
    if (!getStandIn) throw std::runtime_error("cannot load the Windows Runtime stand-in");

    const std::wstring classes = L"Software\\Microsoft\\WindowsRuntime\\ActivatableClassId\\";
    // The registry wants the size in bytes with the terminating null counted: a path of 10
    // characters takes 22.
    const auto pathSize = static_cast<DWORD>((path.size() + 1) * sizeof(wchar_t));
    for (const wchar_t* name :
         {kAdaptiveMediaSource, kDataWriter, kHttpClient, kHttpCredentials, kHttpMethod, kHttpRequestMessage,
          kInMemoryStream, kMediaPlaybackItem, kMediaPlayer, kMediaSource}) {
        // Creates the class's key if there is none and overwrites an earlier path. Writing under
        // HKEY_LOCAL_MACHINE needs the rights to do so.
        if (RegSetKeyValueW(HKEY_LOCAL_MACHINE, (classes + name).c_str(), L"DllPath", REG_SZ, path.c_str(),
                            pathSize) != ERROR_SUCCESS) {
            throw std::runtime_error("cannot register the Windows Runtime stand-in");
        }
    }
    return *getStandIn();
}

}  // namespace Pelora::Testing
