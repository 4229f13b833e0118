#include "PeloraVideoDesktop/players/mediaengine/MediaEngineNotify.h"

namespace Quen::Win8MediaFoundationEngine {

HRESULT MediaEngineNotify::EventNotify(DWORD event, DWORD_PTR param1, DWORD param2) {
    if (event == MF_MEDIA_ENGINE_EVENT_NOTIFYSTABLESTATE) {
        SetEvent(reinterpret_cast<HANDLE>(param1));  // the engine waits for this before it loads on
        return S_OK;
    }

    std::unique_lock hold(mutex_);
    MediaEngineNotifyCallback* const callback = callback_;
    if (!callback) return S_OK;
    ++deliveryCount_;
    hold.unlock();
    Pelora::GuardQuietly([&] { callback->EventNotify(event, param1, param2); });
    hold.lock();
    --deliveryCount_;
    deliveryEnded_.notify_all();
    return S_OK;
}

void MediaEngineNotify::Disconnect() {
    std::unique_lock hold(mutex_);
    callback_ = nullptr;
    deliveryEnded_.wait(hold, [this] { return deliveryCount_ == 0; });
}

void* MediaEngineNotify::FindInterface(REFIID id) {
    return id == __uuidof(IMFMediaEngineNotify) ? static_cast<IMFMediaEngineNotify*>(this) : nullptr;
}

}  // namespace Quen::Win8MediaFoundationEngine
