#pragma once

#include "PeloraVideoDesktop/transforms/InPlaceTransform.h"

namespace Quen::AudioTransforms {

// Shifts the time of every audio sample, to hold sound back against the picture or move it forward.
class AudioDelayMFT final : public InPlaceAudioTransformBase {
public:
    STDMETHODIMP GetAttributes(IMFAttributes** attributes) override;

    // Any thread, without waiting for the pipeline. A value that differs from the old one marks the
    // next sample as discontinuous. At first the transform is enabled, with no delay.
    void SetEnabled(bool enabled);
    void SetDelay(int64_t delayHns);

private:
    HRESULT OnGetInputAvailableType(DWORD index, ComPtr<IMFMediaType>& type) override;
    HRESULT OnGetOutputAvailableType(DWORD index, ComPtr<IMFMediaType>& type) override;
    HRESULT OnProcessSample(IMFSample* sample) override;

    std::atomic<int64_t> delayHns_ = 0;
    std::atomic<bool> hasChanged_ = false;
    std::atomic<bool> isEnabled_ = true;
};

}  // namespace Quen::AudioTransforms
