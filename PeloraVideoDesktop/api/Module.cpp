/*
 * Brings up COM, Media Foundation and a private Direct3D 11 renderer, and records in a few flags
 * which kinds of player that has made possible. Start sets the flags, MakePlayer reads them to
 * choose a player, and Stop destroys the players before it takes down what they run on, in the
 * reverse order of Start. Only isStarted is atomic, so the other flags must stay on the game
 * thread.
 */
#include "PeloraVideoDesktop/api/Module.h"

#include "PeloraVideoDesktop/movsource/MovByteStreamHandlerActivator.h"
#include "PeloraVideoDesktop/players/directshow/DirectShowPlayer.h"
#include "PeloraVideoDesktop/players/hardware/MediaEnginePlayer.h"
#include "PeloraVideoDesktop/players/software/MediaEnginePlayer.h"
#include "platform/Immortal.h"
#include "platform/MediaFoundation.h"
#include "platform/SystemLibrary.h"
#include "renderer/ConvertFormatBlit.h"
#include "renderer/RendererFactory.h"
#include "renderer/UnityGraphics.h"

#include <versionhelpers.h>

#include <utility>

namespace Quen::Module {
namespace {

using namespace Pelora;

std::atomic<bool> isStarted = false;  // read by the render thread
bool ownsComInitialisation = false;
bool hasSoftwareEngine = false;
bool hasHardwareEngine = false;
bool allowsDirectShow = false;

bool StartCom() {
    const HRESULT result = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    // S_FALSE means COM was already initialised on this thread, yet it still needs its own
    // CoUninitialize. RPC_E_CHANGED_MODE means the thread has the other kind of apartment: good
    // enough to go on with, but nothing for Stop to undo.
    ownsComInitialisation = SUCCEEDED(result);
    return result == S_OK || result == S_FALSE || result == RPC_E_CHANGED_MODE;
}

// The N editions of Windows lack the library, and calling into a missing delay-loaded one would raise.
HRESULT StartMediaFoundation() {
    return LoadSystemLibrary(L"MFPlat.dll") ? MFStartup(MF_VERSION, MFSTARTUP_FULL) : E_NOTIMPL;
}

bool CreatePrivateRenderer() {
    const auto unityRenderer = GetUnityRenderer();
    const ComPtr<IDXGIAdapter> adapter = GetRendererAdapter();
    return CreateRenderer({.kind = RendererKind::Direct3D11,
                           .adapter = adapter.Get(),
                           .multithreadProtection = true,
                           .keyedMutexes = unityRenderer && unityRenderer->UsesKeyedMutexes()},
                          PrivateRenderer());
}

bool StartHardwareEngine() {
    const HRESULT result = StartMediaFoundation();
    if (result != S_OK) return SUCCEEDED(result);
    if (CreatePrivateRenderer()) return true;
    // Balances the MFStartup above, because StopHardwareEngine does not run for an engine that
    // failed to start.
    MFShutdown();
    return false;
}

void StopHardwareEngine() {
    // Needs the renderer, so it comes before DestroyRenderer.
    if (const auto renderer = GetPrivateRenderer()) ReleaseBlitResources(*renderer);
    DestroyRenderer(PrivateRenderer());
    MFShutdown();
}

// Falls from the hardware engine to the software one and then to DirectShow. On Windows 8.0, for
// example, hasHardwareEngine is false, so a MediaEngine request with useHardware set gets the
// software player. A DirectShow request skips both engines.
std::unique_ptr<MediaPlayerBase> MakePlayer(VideoApi videoApi, bool useHardware) {
    std::unique_ptr<MediaPlayerBase> player;
    if (videoApi == VideoApi::MediaEngine) {
        if (useHardware && hasHardwareEngine) player = MakeUnique<Win8Hardware::MediaEnginePlayer>();
        if (!player && hasSoftwareEngine) player = MakeUnique<Win8Software::MediaEnginePlayer>();
    }
    if (!player && allowsDirectShow) player = MakeUnique<DirectShow::DirectShowPlayer>();
    return player;
}

}  // namespace

bool Start(bool linearColour) {
    if (isStarted) return true;
    if (!StartCom()) return false;
    // The two engines each make their own MFStartup call, so either can be present without the
    // other and Stop shuts down once for each.
    hasSoftwareEngine = IsWindows8OrGreater() && SUCCEEDED(StartMediaFoundation());
    hasHardwareEngine = IsWindows8Point1OrGreater() && StartHardwareEngine();
    if (hasHardwareEngine) MediaSources::RegisterMovByteStreamHandler();
    allowsDirectShow = true;
    if (const auto renderer = GetUnityRenderer()) renderer->SetLinearColour(linearColour);
    // Set last, so that render events return early until everything above is in place.
    isStarted = true;
    return true;
}

void Stop() {
    if (!isStarted) return;
    while (MediaPlayerBase* player = Players().First()) Players().Destroy(player);
    allowsDirectShow = false;
    if (std::exchange(hasHardwareEngine, false)) StopHardwareEngine();
    if (std::exchange(hasSoftwareEngine, false)) MFShutdown();
    if (const auto renderer = GetUnityRenderer()) ReleaseBlitResources(*renderer);
    if (std::exchange(ownsComInitialisation, false)) CoUninitialize();
    isStarted = false;
}

bool IsStarted() {
    return isStarted;
}

PlayerList<MediaPlayerBase>& Players() {
    static Immortal<PlayerList<MediaPlayerBase>> players;
    return *players;
}

MediaPlayerBase* CreatePlayer(VideoApi videoApi, bool useHardware) {
    return Players().Add(MakePlayer(videoApi, useHardware));
}

}  // namespace Quen::Module
