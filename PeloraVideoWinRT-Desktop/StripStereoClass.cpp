/*
 * Offers the stereo-strip transform as a Windows Runtime class. FindActivationFactory matches the
 * class name and returns a factory, whose ActivateInstance makes the object. The object's
 * reference count is kept in its WeakReference, and FindInterface picks the base that answers each
 * interface id.
 */
#include "PeloraVideoWinRT-Desktop/StripStereoClass.h"

using namespace Pelora;
using namespace Pelora::WinRT;

namespace ABI::Quen::VideoTransforms {
namespace {

class StripStereoFactory final : public RuntimeObject<IActivationFactory> {
public:
    STDMETHODIMP ActivateInstance(IInspectable** instance) override {
        if (!instance) return E_POINTER;
        *instance = MakeCom<StripStereoMFT>().Detach();
        // Detach has passed the reference to the caller, who must release it.
        return *instance ? S_OK : E_OUTOFMEMORY;
    }
};

}  // namespace

// Counted outside the object, so that weak holders can still ask after it is gone.
ULONG StripStereoMFT::AddRef() {
    return weakReference_->AddTargetReference();
}

ULONG StripStereoMFT::Release() {
    // Kept in a local, because the delete below destroys weakReference_ as well.
    const ULONG remaining = weakReference_->ReleaseTargetReference();
    if (remaining == 0) delete this;
    return remaining;
}

HRESULT StripStereoMFT::GetIids(ULONG* count, IID** ids) {
    return CopyInterfaceIds({__uuidof(IMediaExtension), __uuidof(IWeakReferenceSource), kTransformId}, count,
                            ids);
}

HRESULT StripStereoMFT::GetRuntimeClassName(HSTRING* name) {
    return Guard([&] { return Return(HString(kClassName), name); });
}

HRESULT StripStereoMFT::GetTrustLevel(TrustLevel* level) {
    return Return(BaseTrust, level);
}

HRESULT StripStereoMFT::GetWeakReference(IWeakReference** reference) {
    return Return(weakReference_, reference);
}

void* StripStereoMFT::FindInterface(REFIID id) {
    if (id == __uuidof(IUnknown) || id == __uuidof(IInspectable) || id == __uuidof(IMediaExtension) ||
        id == __uuidof(IAgileObject)) {
        // COM requires one fixed pointer for IUnknown. Several bases derive from it here, so
        // Identity settles on one. IAgileObject is a mere marker without methods.
        return Identity();
    }
    // The cast has to happen here: each base has its own address within the object, and a void
    // pointer can no longer be adjusted.
    if (id == __uuidof(IWeakReferenceSource)) return static_cast<IWeakReferenceSource*>(this);
    if (id == __uuidof(IMarshal)) return marshaler_.Find(Identity());
    const bool isTransform = id == kTransformId || id == __uuidof(IMFTransform);
    return isTransform ? static_cast<IMFTransform*>(this) : nullptr;
}

}  // namespace ABI::Quen::VideoTransforms

HRESULT FindActivationFactory(HSTRING className, IActivationFactory** factory) noexcept {
    using namespace ABI::Quen::VideoTransforms;
    if (!factory) return E_POINTER;
    *factory = nullptr;
    // The output is already null at this point, so an unknown name leaves no stray pointer.
    if (HString::View(className) != StripStereoMFT::kClassName) return CLASS_E_CLASSNOTAVAILABLE;
    *factory = MakeCom<StripStereoFactory>().Detach();
    return *factory ? S_OK : E_OUTOFMEMORY;
}
