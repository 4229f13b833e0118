#pragma once

#include "PeloraVideoDesktop/transforms/SingleStreamTransform.h"
#include "platform/MediaEventGenerator.h"

namespace Quen::VideoTransforms {

// What the pipeline asks of an asynchronous decoder beside the decoding: events, shutdown, rates and
// quality.
class HapDecoderSingleInputOutputBaseMFT
    : public Pelora::MediaEventGenerator<SingleStreamTransform, IMFGetService, IMFRateSupport, IMFRateControl,
                                         IMFQualityAdvise, IMFShutdown, IMFMediaEventGenerator> {
public:
    // IMFTransform
    STDMETHODIMP GetAttributes(IMFAttributes** attributes) override;
    STDMETHODIMP ProcessEvent(DWORD stream, IMFMediaEvent* event) override;

    // IMFGetService
    STDMETHODIMP GetService(REFGUID service, REFIID id, void** out) override;

    // IMFRateSupport
    STDMETHODIMP GetSlowestRate(MFRATE_DIRECTION direction, BOOL isThin, float* rate) override;
    STDMETHODIMP GetFastestRate(MFRATE_DIRECTION direction, BOOL isThin, float* rate) override;
    STDMETHODIMP IsRateSupported(BOOL isThin, float rate, float* nearestRate) override;

    // IMFRateControl
    STDMETHODIMP SetRate(BOOL isThin, float rate) override;
    STDMETHODIMP GetRate(BOOL* isThin, float* rate) override;

    // IMFQualityAdvise
    STDMETHODIMP SetDropMode(MF_QUALITY_DROP_MODE mode) override;
    STDMETHODIMP SetQualityLevel(MF_QUALITY_LEVEL level) override;
    STDMETHODIMP GetDropMode(MF_QUALITY_DROP_MODE* mode) override;
    STDMETHODIMP GetQualityLevel(MF_QUALITY_LEVEL* level) override;
    STDMETHODIMP DropTime(LONGLONG) override { return MF_E_DROPTIME_NOT_SUPPORTED; }

    // IMFShutdown
    STDMETHODIMP Shutdown() override;
    STDMETHODIMP GetShutdownStatus(MFSHUTDOWN_STATUS* status) override;

protected:
    HapDecoderSingleInputOutputBaseMFT() noexcept;
    ~HapDecoderSingleInputOutputBaseMFT() override;

    // Under the main lock. No thread may send an event after it.
    virtual void OnShutdown() = 0;

    // The rest needs the queue lock, and not the main one.
    bool SendEvent(MediaEventType type);
    bool IsScrubbing() const { return rate_ == 0.0f; }
    // Counts one input sample. True when the drop mode leaves it out.
    bool SkipsNextSample();

    // Taken after the main lock and before a frame pool's. Never held around a call to the graphics device.
    mutable std::mutex queueLock_;

private:
    bool isShutDown_ = false;  // guarded by the main lock

    // Guarded by the queue lock.
    float rate_ = 1.0f;
    int32_t skipInterval_ = 0;
    int32_t skipCounter_ = 0;
};

}  // namespace Quen::VideoTransforms
