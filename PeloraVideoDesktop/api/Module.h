#pragma once

// The plugin's process-wide state: which kinds of player Init has made possible, and the open ones.

#include "PeloraVideoDesktop/players/MediaPlayerBase.h"
#include "platform/PlayerList.h"

namespace Quen::Module {

// Game thread.
bool Start(bool linearColour);
void Stop();
bool IsStarted();

// Usable for as long as the library is loaded, whether the module is started or not.
Pelora::PlayerList<MediaPlayerBase>& Players();

// Makes and lists the best player that is available for the request; null when there is none.
MediaPlayerBase* CreatePlayer(Pelora::VideoApi videoApi, bool useHardware);

inline MediaPlayerBase* ToPlayer(Pelora::PlayerHandle handle) {
    return reinterpret_cast<MediaPlayerBase*>(handle);
}

inline Pelora::PlayerHandle ToHandle(MediaPlayerBase* player) {
    return reinterpret_cast<Pelora::PlayerHandle>(player);
}

}  // namespace Quen::Module
