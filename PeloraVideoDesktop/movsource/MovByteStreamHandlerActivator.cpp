/*
 * Registers one shared activator for .mov files and lets it make a fresh handler per activation,
 * so that requests never share a handler's state.
 */
#include "PeloraVideoDesktop/movsource/MovByteStreamHandlerActivator.h"

#include "PeloraVideoDesktop/movsource/MovByteStreamHandler.h"
#include "platform/Immortal.h"

#include <versionhelpers.h>

namespace Quen::MediaSources {

HRESULT RegisterMovByteStreamHandler() {
    if (!IsWindows8OrGreater()) return E_FAIL;
    // No registration is ever withdrawn, so every Init shares one activator.
    static Pelora::Immortal<ComPtr<MovByteStreamHandlerActivator>> activator;
    // If making the activator failed in an earlier call, this one tries again.
    if (!*activator) *activator = Pelora::MakeCom<MovByteStreamHandlerActivator>();
    if (!*activator || !Pelora::PinThisModule()) return E_FAIL;
    return MFRegisterLocalByteStreamHandler(L".mov", L"video/quicktime", activator->Get());
}

HRESULT MovByteStreamHandlerActivator::ActivateObject(REFIID id, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    const auto handler = Pelora::MakeCom<MovByteStreamHandler>();
    return handler ? handler->QueryInterface(id, out) : E_OUTOFMEMORY;
}

// IMFActivate derives from IMFAttributes, so a query for the base is answered by the same object.
void* MovByteStreamHandlerActivator::FindInterface(REFIID id) {
    return id == __uuidof(IMFAttributes) ? static_cast<IMFAttributes*>(this) : ComObject::FindInterface(id);
}

}  // namespace Quen::MediaSources
