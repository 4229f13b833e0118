#pragma once

#include "platform/MediaFoundation.h"

#include <mfmediaengine.h>

#include <condition_variable>
#include <mutex>

namespace Quen::Win8MediaFoundationEngine {

class MediaEngineNotifyCallback {
public:
    // On the engine's threads, which may be inside the engine's own lock.
    virtual HRESULT EventNotify(DWORD event, DWORD_PTR param1, DWORD param2) = 0;

protected:
    ~MediaEngineNotifyCallback() = default;
};

// Carries the engine's events to a player. The engine may keep it, and call it, after that player
// has gone.
class MediaEngineNotify final : public Pelora::ComObject<IMFMediaEngineNotify> {
public:
    explicit MediaEngineNotify(MediaEngineNotifyCallback& callback) : callback_(&callback) {}

    STDMETHODIMP EventNotify(DWORD event, DWORD_PTR param1, DWORD param2) override;

    // Waits for the events that are being delivered; later ones are dropped.
    void Disconnect();

private:
    void* FindInterface(REFIID id) override;

    // Not held during a delivery: the player calls the engine back from there.
    std::mutex mutex_;
    std::condition_variable deliveryEnded_;
    MediaEngineNotifyCallback* callback_;
    int deliveryCount_ = 0;
};

}  // namespace Quen::Win8MediaFoundationEngine
