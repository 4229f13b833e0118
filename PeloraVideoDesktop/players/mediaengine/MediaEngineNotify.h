#pragma once

#include "platform/CallbackGate.h"
#include "platform/MediaFoundation.h"

#include <mfmediaengine.h>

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
    explicit MediaEngineNotify(MediaEngineNotifyCallback& callback) : callback_(callback) {}

    STDMETHODIMP EventNotify(DWORD event, DWORD_PTR param1, DWORD param2) override;

    // Waits for the events that are being delivered; later ones are dropped.
    void Disconnect() { gate_.Close(); }

private:
    Pelora::CallbackGate gate_;
    MediaEngineNotifyCallback& callback_;  // used only inside the gate
};

}  // namespace Quen::Win8MediaFoundationEngine
