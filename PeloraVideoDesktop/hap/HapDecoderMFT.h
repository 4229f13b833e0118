#pragma once

#include "PeloraVideoDesktop/hap/HapDecoderBaseMFT.h"
#include "PeloraVideoDesktop/hap/HapFormat.h"

namespace Quen::VideoTransforms {

// The video effect that decodes Hap and NotchLC. It is inserted before anyone knows what the file holds:
// a pipeline that reads past the codecs in the list of input types has found no match among them, and
// from then on its video passes through untouched.
class HapDecoderMFT final : public HapDecoderBaseMFT {
public:
    static std::optional<HapFormat> GetHapFormat(IMFMediaType* type);

private:
    MFT_INPUT_STREAM_INFO DescribeInputStream() const override;
    MFT_OUTPUT_STREAM_INFO DescribeOutputStream() const override;
    HRESULT OnGetInputAvailableType(DWORD index, ComPtr<IMFMediaType>& type) override;
    HRESULT OnGetOutputAvailableType(DWORD index, ComPtr<IMFMediaType>& type) override;
    HRESULT OnCheckInputType(IMFMediaType* type) override;
    HRESULT OnCheckOutputType(IMFMediaType* type) override;
    HRESULT OnSetInputType(IMFMediaType* type) override;

    HRESULT CreatePlaceholderType(const GUID& subtype, ComPtr<IMFMediaType>& type) const;
    HRESULT ReadSinkSettings(IMFMediaType* type, VideoSinkSettings& settings);
    HRESULT BeginHapStream(const VideoSinkSettings& settings, HapFormat format);
    HRESULT BeginNotchStream(const VideoSinkSettings& settings);

    // As the input type packs them: two 32-bit numbers each.
    UINT64 frameSize_ = 0;
    UINT64 frameRate_ = 0;
};

}  // namespace Quen::VideoTransforms
