#include "PeloraVideoDesktop/players/mediaengine/MediaEngineNotify.h"

namespace Quen::Win8MediaFoundationEngine {

HRESULT MediaEngineNotify::EventNotify(DWORD event, DWORD_PTR param1, DWORD param2) {
    if (event == MF_MEDIA_ENGINE_EVENT_NOTIFYSTABLESTATE) {
        SetEvent(reinterpret_cast<HANDLE>(param1));  // the engine waits for this before it loads on
        return S_OK;
    }

    Pelora::GuardQuietly([&] { gate_.Run([&] { callback_.EventNotify(event, param1, param2); }); });
    return S_OK;
}

}  // namespace Quen::Win8MediaFoundationEngine
