#pragma once

#include "platform/MediaFoundation.h"

#include <mfmediaengine.h>

namespace Pelora::Testing {

// The part of the engine's interface that a frame server has no use for.
class UnusedEngineMethods : public ComObject<IMFMediaEngineEx, IMFGetService> {
public:
    STDMETHODIMP SetErrorCode(MF_MEDIA_ENGINE_ERR) override { return E_NOTIMPL; }
    STDMETHODIMP SetSourceElements(IMFMediaEngineSrcElements*) override { return E_NOTIMPL; }
    STDMETHODIMP GetCurrentSource(BSTR*) override { return E_NOTIMPL; }
    STDMETHODIMP SetPreload(MF_MEDIA_ENGINE_PRELOAD) override { return E_NOTIMPL; }
    STDMETHODIMP CanPlayType(BSTR, MF_MEDIA_ENGINE_CANPLAY*) override { return E_NOTIMPL; }
    STDMETHODIMP GetPlayed(IMFMediaTimeRange**) override { return E_NOTIMPL; }
    STDMETHODIMP GetVideoAspectRatio(DWORD*, DWORD*) override { return E_NOTIMPL; }
    STDMETHODIMP SetSourceFromByteStream(IMFByteStream*, BSTR) override { return E_NOTIMPL; }
    STDMETHODIMP UpdateVideoStream(const MFVideoNormalizedRect*, const RECT*, const MFARGB*) override {
        return E_NOTIMPL;
    }
    STDMETHODIMP GetResourceCharacteristics(DWORD*) override { return E_NOTIMPL; }
    STDMETHODIMP GetPresentationAttribute(REFGUID, PROPVARIANT*) override { return E_NOTIMPL; }
    STDMETHODIMP IsProtected(BOOL*) override { return E_NOTIMPL; }
    STDMETHODIMP RemoveAllEffects() override { return E_NOTIMPL; }
    STDMETHODIMP SetTimelineMarkerTimer(double) override { return E_NOTIMPL; }
    STDMETHODIMP GetTimelineMarkerTimer(double*) override { return E_NOTIMPL; }
    STDMETHODIMP CancelTimelineMarkerTimer() override { return E_NOTIMPL; }
    STDMETHODIMP GetStereo3DFramePackingMode(MF_MEDIA_ENGINE_S3D_PACKING_MODE*) override { return E_NOTIMPL; }
    STDMETHODIMP SetStereo3DFramePackingMode(MF_MEDIA_ENGINE_S3D_PACKING_MODE) override { return E_NOTIMPL; }
    STDMETHODIMP GetStereo3DRenderMode(MF3DVideoOutputType*) override { return E_NOTIMPL; }
    STDMETHODIMP SetStereo3DRenderMode(MF3DVideoOutputType) override { return E_NOTIMPL; }
    STDMETHODIMP EnableWindowlessSwapchainMode(BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP GetVideoSwapchainHandle(HANDLE*) override { return E_NOTIMPL; }
    STDMETHODIMP EnableHorizontalMirrorMode(BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP GetAudioStreamCategory(UINT32*) override { return E_NOTIMPL; }
    STDMETHODIMP SetAudioStreamCategory(UINT32) override { return E_NOTIMPL; }
    STDMETHODIMP GetAudioEndpointRole(UINT32*) override { return E_NOTIMPL; }
    STDMETHODIMP SetAudioEndpointRole(UINT32) override { return E_NOTIMPL; }
    STDMETHODIMP GetRealTimeMode(BOOL*) override { return E_NOTIMPL; }
    STDMETHODIMP SetRealTimeMode(BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP EnableTimeUpdateTimer(BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP_(MF_MEDIA_ENGINE_PRELOAD) GetPreload() override { return MF_MEDIA_ENGINE_PRELOAD_AUTOMATIC; }
    STDMETHODIMP_(double) GetStartTime() override { return 0; }
    STDMETHODIMP_(BOOL) IsStereo3D() override { return FALSE; }
};

}  // namespace Pelora::Testing
