#pragma once

#include "PeloraVideoDesktop/movsource/MovMediaSource.h"

namespace Quen::MediaSources {

// Makes the media source for one request of the source resolver. When it declines or fails, the resolver
// goes on to the system's handlers.
class MovByteStreamHandler final : public Pelora::ComObject<IMFByteStreamHandler, IMFAsyncCallback> {
public:
    // IMFByteStreamHandler. The byte stream is not used: the source opens the file by its URL.
    STDMETHODIMP BeginCreateObject(IMFByteStream* stream, LPCWSTR url, DWORD flags,
                                   IPropertyStore* properties, IUnknown** cancelCookie,
                                   IMFAsyncCallback* callback, IUnknown* state) override;
    STDMETHODIMP EndCreateObject(IMFAsyncResult* result, MF_OBJECT_TYPE* type, IUnknown** object) override;
    STDMETHODIMP CancelObjectCreation(IUnknown*) override { return E_NOTIMPL; }
    STDMETHODIMP GetMaxNumberOfBytesRequiredForResolution(QWORD*) override { return E_NOTIMPL; }

    // IMFAsyncCallback: the end of the source's open.
    STDMETHODIMP GetParameters(DWORD*, DWORD*) override { return E_NOTIMPL; }
    STDMETHODIMP Invoke(IMFAsyncResult* openResult) override;

private:
    // Held from the begin to the end of the request, whose steps follow one another and need no lock.
    ComPtr<MovMediaSource> source_;
    ComPtr<IMFAsyncResult> callerResult_;
};

}  // namespace Quen::MediaSources
