#include "tests/winrt/WinRTPlugin.h"

#include "tests/support/Hooks.h"
#include "tests/support/Wait.h"

namespace Pelora::Testing {

WinRTPlugin::WinRTPlugin(EngineHost& host) : PlaybackPlugin(host, L"PeloraVideoWinRT.dll") {
    HookImport(Module(), "CreateDirect3D11SurfaceFromDXGISurface", runtime.createSurface);
    UnityPluginLoad(host.Interfaces());
}

WinRTPlugin::~WinRTPlugin() {
    runtime.script.With([](RuntimeScript& script) { script = {}; });
    runtime.record.With([](RuntimeRecord& record) { record = {}; });
    UnityPluginUnload();
}

void WinRTPlugin::RunFrame(PlayerHandle player) const {
    Update(player);
    Issue(RenderEvent::Render);
    Issue(RenderEvent::CollectGarbage);
}

bool WinRTPlugin::RunUntil(PlayerHandle player, const std::function<bool()>& condition) const {
    return WaitUntil([&] {
        RunFrame(player);
        return condition();
    });
}

std::optional<WinRTPlugin::Frame> WinRTPlugin::LatestFrame(PlayerHandle player) const {
    Frame frame;
    if (!GetLatestFrame(player, &frame.texture, &frame.secondTexture, &frame.count, &frame.width,
                        &frame.height))
        return std::nullopt;
    return frame;
}

ComPtr<IRandomAccessStream> WinRTPlugin::OpenStream(PlayerHandle player, const std::wstring& url,
                                                    const wchar_t* headers, PlayerErrorCode* error) const {
    runtime.script.Set(&RuntimeScript::loadsSource, false);
    OpenMedia(player, url.c_str(), headers, 0, false, false);
    PlayerErrorCode reported = PlayerErrorCode::None;
    const bool hasEnded = WaitUntil([&] {
        return GetPlaybackState(player) == PlaybackStateCode::kOpening ||
               (reported = GetLastErrorCode(player)) != PlayerErrorCode::None;
    });
    if (error) *error = reported;
    if (!hasEnded) throw std::runtime_error("the open neither succeeded nor failed");
    ComPtr<IRandomAccessStream> stream;
    runtime.record.With([&](RuntimeRecord& record) { stream.Swap(record.stream); });
    return stream;
}

}  // namespace Pelora::Testing
