#pragma once

#include "PeloraVideoDesktop/transforms/InPlaceTransform.h"

namespace Quen::VideoTransforms {

// Lets stereo-3D video through the pipeline as ordinary pictures, with both eyes in one frame.
class StripStereoMFT : public InPlaceVideoTransformBase {
public:
    STDMETHODIMP GetAttributes(IMFAttributes** attributes) override;

    // The MFVideo3DFormat that the input type declares. Any thread.
    std::optional<UINT32> GetInputStereoFormat() const;

private:
    HRESULT OnGetInputAvailableType(DWORD index, ComPtr<IMFMediaType>& type) override;
    HRESULT OnGetOutputAvailableType(DWORD index, ComPtr<IMFMediaType>& type) override;
    HRESULT OnCheckInputType(IMFMediaType* type) override;
    HRESULT OnCheckOutputType(IMFMediaType* type) override;
    HRESULT OnProcessSample(IMFSample* sample) override;
};

}  // namespace Quen::VideoTransforms
