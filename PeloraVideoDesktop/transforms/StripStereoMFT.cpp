/*
 * Relabels stereo video as flat without touching the pixels. The output type is the input type
 * with its 3D attributes turned off, and each passing sample loses its 3D mark. Holding and
 * handing on samples is left to InPlaceTransform.
 */
#include "PeloraVideoDesktop/transforms/StripStereoMFT.h"

namespace Quen::VideoTransforms {
namespace {

using Pelora::ReadNumber;

// NV12 leads the list because it is the subtype that OnCheckInputType tests for.
constexpr const GUID* kOfferedSubtypes[] = {&MFVideoFormat_NV12, &MFVideoFormat_YV12,  &MFVideoFormat_I420,
                                            &MFVideoFormat_YUY2, &MFVideoFormat_IYUV,  &MFVideoFormat_420O,
                                            &MFVideoFormat_P010, &MFVideoFormat_RGB32, &MFVideoFormat_ARGB32};

}  // namespace

HRESULT StripStereoMFT::GetAttributes(IMFAttributes** attributes) {
    return ShareAttributes({{MF_SA_D3D11_AWARE, TRUE},
                            {MFT_SUPPORT_3DVIDEO, TRUE},
                            {MF_ENABLE_3DVIDEO_OUTPUT, TRUE},
                            {MFT_SUPPORT_DYNAMIC_FORMAT_CHANGE, FALSE}},
                           attributes);
}

std::optional<UINT32> StripStereoMFT::GetInputStereoFormat() const {
    std::lock_guard hold(lock_);
    UINT32 format = 0;
    // No input type and a type that declares no format give the same empty answer.
    if (!inputType_ || FAILED(inputType_->GetUINT32(MF_MT_VIDEO_3D_FORMAT, &format))) return std::nullopt;
    return format;
}

HRESULT StripStereoMFT::OnGetInputAvailableType(DWORD index, ComPtr<IMFMediaType>& type) {
    return OfferSubtype(kOfferedSubtypes, index, {{MF_MT_ALL_SAMPLES_INDEPENDENT, TRUE}}, type);
}

HRESULT StripStereoMFT::OnGetOutputAvailableType(DWORD index, ComPtr<IMFMediaType>& type) {
    // Until the input is known there is nothing to copy, so the general list stands in. The hook
    // is called directly because the lock is already held.
    if (!inputType_) return OnGetInputAvailableType(index, type);
    if (index != 0) return MF_E_NO_MORE_TYPES;
    // Working on a copy keeps the stored input type stereo, which GetInputStereoFormat relies on.
    // Frame size and subtype carry over, so a frame packed with two eyes keeps its full size.
    RETURN_IF_FAILED(Pelora::CopyMediaType(inputType_.Get(), type));
    return Pelora::SetNumbers(
        type.Get(), {{MF_MT_VIDEO_3D, FALSE}, {MF_MT_VIDEO_3D_FORMAT, MFVideo3DSampleFormat_BaseView}});
}

HRESULT StripStereoMFT::OnCheckInputType(IMFMediaType* type) {
    RETURN_IF_FAILED(InPlaceTransform::OnCheckInputType(type));
    return Pelora::CheckSubtype(type, MFVideoFormat_NV12);
}

HRESULT StripStereoMFT::OnCheckOutputType(IMFMediaType* type) {
    RETURN_IF_FAILED(InPlaceTransform::OnCheckOutputType(type));
    // Either attribute can turn a type down: one with MF_MT_VIDEO_3D set to TRUE fails even if its
    // format is the base view.
    if (ReadNumber(type, MF_MT_VIDEO_3D) == TRUE ||
        ReadNumber(type, MF_MT_VIDEO_3D_FORMAT) != MFVideo3DSampleFormat_BaseView)
        return MF_E_INVALIDMEDIATYPE;
    return inputType_ ? S_OK : Pelora::CheckSubtype(type, MFVideoFormat_NV12);
}

HRESULT StripStereoMFT::OnProcessSample(IMFSample* sample) {
    // A sample without the mark is passed on unwritten.
    if (ReadNumber(sample, MFSampleExtension_3DVideo)) sample->SetUINT32(MFSampleExtension_3DVideo, FALSE);
    return S_OK;
}

}  // namespace Quen::VideoTransforms
