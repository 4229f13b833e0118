#include "platform/winrt/Activation.h"

#include <roapi.h>

#include <atomic>

namespace Pelora::WinRT {
namespace {

// While the process has a multithreaded apartment, a thread without an apartment counts as its
// member; so the engine's threads need not be initialised, which would fix their kind for good. The
// hold is never given up: the platform's objects may outlive the player that made them.
void HoldMultithreadedApartment() {
    static std::atomic<bool> isHeld = false;
    if (isHeld) return;
    CO_MTA_USAGE_COOKIE cookie = nullptr;
    ThrowIfFailed(CoIncrementMTAUsage(&cookie));
    isHeld = true;
}

}  // namespace

ComPtr<IActivationFactory> GetFactory(std::wstring_view className) {
    HoldMultithreadedApartment();
    ComPtr<IActivationFactory> factory;
    ThrowIfFailed(RoGetActivationFactory(HString(className).Get(), IID_PPV_ARGS(factory.GetAddressOf())));
    return factory;
}

ComPtr<IUriRuntimeClass> CreateUri(std::wstring_view text) {
    if (text.empty()) throw HResultError{E_INVALIDARG};
    return Get(GetFactory(ClassName::kUri), &IUriRuntimeClassFactory::CreateUri, HString(text));
}

}  // namespace Pelora::WinRT
