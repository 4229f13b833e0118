#pragma once

#include "PeloraVideoDesktop/transforms/SingleStreamTransform.h"

namespace Quen {

// A transform that changes a sample's attributes and passes the same sample on. Unless a hook says
// otherwise, it offers and accepts every type of its major type.
class InPlaceTransform : public Pelora::ComObject<SingleStreamTransform> {
public:
    STDMETHODIMP QueryInterface(REFIID id, void** out) override;
    STDMETHODIMP ProcessMessage(MFT_MESSAGE_TYPE message, ULONG_PTR parameter) override;
    STDMETHODIMP ProcessInput(DWORD stream, IMFSample* sample, DWORD flags) override;
    STDMETHODIMP ProcessOutput(DWORD flags, DWORD count, MFT_OUTPUT_DATA_BUFFER* outputs,
                               DWORD* status) override;

protected:
    explicit InPlaceTransform(const GUID& majorType) : majorType_(majorType) {}

    MFT_INPUT_STREAM_INFO DescribeInputStream() const override;
    MFT_OUTPUT_STREAM_INFO DescribeOutputStream() const override;
    HRESULT OnGetInputAvailableType(DWORD index, ComPtr<IMFMediaType>& type) override;
    HRESULT OnGetOutputAvailableType(DWORD index, ComPtr<IMFMediaType>& type) override;
    HRESULT OnCheckInputType(IMFMediaType* type) override;
    HRESULT OnCheckOutputType(IMFMediaType* type) override;
    // The sample goes downstream even when this fails.
    virtual HRESULT OnProcessSample(IMFSample* sample) = 0;

    // One entry of a list of available types.
    HRESULT OfferSubtype(std::span<const GUID* const> subtypes, DWORD index, Pelora::NumberAttributes numbers,
                         ComPtr<IMFMediaType>& type) const;

private:
    const GUID majorType_;
};

namespace AudioTransforms {

class InPlaceAudioTransformBase : public InPlaceTransform {
protected:
    InPlaceAudioTransformBase() : InPlaceTransform(MFMediaType_Audio) {}
};

}  // namespace AudioTransforms

namespace VideoTransforms {

class InPlaceVideoTransformBase : public InPlaceTransform {
protected:
    InPlaceVideoTransformBase() : InPlaceTransform(MFMediaType_Video) {}
};

}  // namespace VideoTransforms
}  // namespace Quen
