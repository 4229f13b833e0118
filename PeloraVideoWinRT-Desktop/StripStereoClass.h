#pragma once

#include "PeloraVideoDesktop/transforms/StripStereoMFT.h"
#include "platform/winrt/MediaCore.h"
#include "platform/winrt/RuntimeObject.h"
#include "platform/winrt/WeakReference.h"

namespace ABI::Quen::VideoTransforms {

// The stereo-strip transform as a runtime class. It is dormant: the plugin exports no entry point
// for activation, and its players never insert it.
class StripStereoMFT final : public IMediaExtension,
                             public IWeakReferenceSource,
                             public ::Quen::VideoTransforms::StripStereoMFT {
public:
    static constexpr wchar_t kClassName[] = L"Quen.VideoTransforms.StripStereoMFT";
    // The transform's own id, which the object answers with its IMFTransform, as it answers that of
    // IMFTransform.
    static constexpr IID kTransformId = {
        0xc3d2e5d6, 0x52df, 0x448b, {0xae, 0xf4, 0xd3, 0x92, 0xb6, 0x08, 0xc6, 0x36}};

    STDMETHODIMP QueryInterface(REFIID id, void** out) override { return ComObject::QueryInterface(id, out); }
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

    STDMETHODIMP GetIids(ULONG* count, IID** ids) override;
    STDMETHODIMP GetRuntimeClassName(HSTRING* name) override;
    STDMETHODIMP GetTrustLevel(TrustLevel* level) override;
    STDMETHODIMP SetProperties(IPropertySet*) override { return S_OK; }
    STDMETHODIMP GetWeakReference(IWeakReference** reference) override;

private:
    void* FindInterface(REFIID id) override;
    IMediaExtension* Identity() { return this; }

    Pelora::WinRT::LiveObject live_;
    Pelora::WinRT::FreeThreadedMarshaler marshaler_;
    const ComPtr<Pelora::WinRT::WeakReference> weakReference_ =
        Pelora::WinRT::Make<Pelora::WinRT::WeakReference>(Identity());
};

}  // namespace ABI::Quen::VideoTransforms

// The plugin's table of activatable classes, in the shape of DllGetActivationFactory.
extern "C" HRESULT FindActivationFactory(HSTRING className, IActivationFactory** factory) noexcept;
