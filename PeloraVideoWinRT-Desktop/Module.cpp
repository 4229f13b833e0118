/*
 * Manages what the players share: their list, the private Direct3D 11 renderer and the lock on
 * Media Foundation's device manager. StartPrivateDevice creates the renderer and puts its device
 * into the manager. StopPrivateDevice gives up the manager first, then the blit resources, and the
 * renderer last.
 */
#include "PeloraVideoWinRT-Desktop/Module.h"

#include "platform/Immortal.h"
#include "platform/MediaFoundation.h"
#include "platform/SystemLibrary.h"
#include "renderer/ConvertFormatBlit.h"
#include "renderer/RendererFactory.h"
#include "renderer/UnityGraphics.h"

#include <versionhelpers.h>

namespace Pelora::WinRT::Module {
namespace {

// True while a successful lock still has to be paired with an unlock.
bool isDeviceManagerLocked = false;

// The version alone does not settle it, since N editions of Windows come without the media
// components.
bool HasPlatformMediaPlayer() {
    return IsWindows10OrGreater() && LoadSystemLibrary(L"Windows.Media.Playback.MediaPlayer.dll");
}

// The platform's media player decodes on the device of this process-wide manager.
void ShareWithPlatform(Renderer& renderer) {
    UINT resetToken = 0;
    ComPtr<IMFDXGIDeviceManager> manager;
    isDeviceManagerLocked = SUCCEEDED(MFLockDXGIDeviceManager(&resetToken, manager.GetAddressOf()));
    // The manager accepts a device only with the token that came from the lock.
    if (manager) manager->ResetDevice(renderer.GetNativeDevice(), resetToken);
}

}  // namespace

PlayerList<PlayerInstance>& Players() {
    static Immortal<PlayerList<PlayerInstance>> players;
    return *players;
}

void StartPrivateDevice() {
    const auto unityRenderer = GetUnityRenderer();
    // An existing private renderer ends a second call here, before the manager could be locked
    // twice.
    if (!unityRenderer || GetPrivateRenderer() || !HasPlatformMediaPlayer()) return;
    const auto adapter = GetRendererAdapter();
    const RendererConfig config{.kind = RendererKind::Direct3D11,
                                .adapter = adapter.Get(),
                                .minimumFeatureLevel = 10.0f,
                                .maximumFrameLatency = 1,
                                .multithreadProtection = true,
                                .keyedMutexes = unityRenderer->UsesKeyedMutexes(),
                                .videoSupport = true};
    if (CreateRenderer(config, PrivateRenderer())) ShareWithPlatform(*GetPrivateRenderer());
}

void StopPrivateDevice() {
    // The exchange clears the flag as it reads it, so a second stop does not unlock again.
    if (std::exchange(isDeviceManagerLocked, false)) MFUnlockDXGIDeviceManager();
    // These resources are released through the renderer, so this has to happen while it still
    // exists.
    if (const auto renderer = GetPrivateRenderer()) ReleaseBlitResources(*renderer);
    DestroyRenderer(PrivateRenderer());
}

void StayLoadedIfInUse() {
    if (LiveObject::Count() > 0) PinThisModule();
}

}  // namespace Pelora::WinRT::Module
