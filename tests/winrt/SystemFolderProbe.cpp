// A game whose folder holds the playback plugins and impostors that carry the names of system
// libraries. It starts both plugins as the engine would, lists the impostors that were loaded, and
// exits with their number.

#include "include/PeloraVideo.h"
#include "tests/host/EngineHost.h"

#include <cstdio>
#include <string>

using namespace Pelora;

namespace {

HMODULE LoadBesideThisProgram(const wchar_t* name) {
    std::wstring path(MAX_PATH, L'\0');
    path.resize(GetModuleFileNameW(nullptr, path.data(), MAX_PATH));
    return LoadLibraryW((path.substr(0, path.find_last_of(L'\\') + 1) + name).c_str());
}

}  // namespace

int main() {
    Testing::EngineHost host;
    const HMODULE streaming = LoadBesideThisProgram(L"PeloraVideoWinRT.dll");
    const HMODULE video = LoadBesideThisProgram(L"PeloraVideo.dll");
    const auto loadStreaming = FindExport<decltype(Exports::UnityPluginLoad)>(streaming, "UnityPluginLoad");
    const auto unloadStreaming =
        FindExport<decltype(Exports::UnityPluginUnload)>(streaming, "UnityPluginUnload");
    const auto loadVideo = FindExport<decltype(Exports::UnityPluginLoad)>(video, "UnityPluginLoad");
    const auto unloadVideo = FindExport<decltype(Exports::UnityPluginUnload)>(video, "UnityPluginUnload");
    const auto init = FindExport<decltype(Exports::Init)>(video, "Init");
    const auto deinit = FindExport<decltype(Exports::Deinit)>(video, "Deinit");
    if (!loadStreaming || !unloadStreaming || !loadVideo || !unloadVideo || !init || !deinit) {
        std::fputs("a plugin or one of its exports is missing\n", stderr);
        return -1;
    }
    loadStreaming(host.Interfaces());
    unloadStreaming();
    loadVideo(host.Interfaces());
    if (init(false)) deinit();
    unloadVideo();

    wchar_t loaded[4096] = L"";
    GetEnvironmentVariableW(L"PELORA_IMPOSTORS_LOADED", loaded, std::size(loaded));
    std::fputws(loaded, stderr);
    int count = 0;
    for (const wchar_t* at = loaded; *at; ++at) count += *at == L'\n';
    return count;
}
