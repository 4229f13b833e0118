#pragma once

// The state of the plugin as a whole.

#include "PeloraVideoWinRT-Desktop/PlayerInstance.h"
#include "platform/PlayerList.h"

namespace Pelora::WinRT::Module {

// The list and its lock outlive every unload: the engine may go on calling after its device has shut down.
PlayerList<PlayerInstance>& Players();

inline PlayerInstance* ToPlayer(PlayerHandle handle) {
    return reinterpret_cast<PlayerInstance*>(handle);
}

// The engine's main thread. The private device is the one on which the platform decodes; without it
// players work but show no picture. Both are safe to run twice.
void StartPrivateDevice();
void StopPrivateDevice();

// Keeps the library in memory for good if the platform still holds one of its objects.
void StayLoadedIfInUse();

}  // namespace Pelora::WinRT::Module
