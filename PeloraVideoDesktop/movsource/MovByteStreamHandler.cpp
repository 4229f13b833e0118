/*
 * Turns one asynchronous request for a .mov file into a media source. BeginCreateObject checks the
 * request and starts the source's open, Invoke hands the outcome on to the caller's callback, and
 * EndCreateObject gives the finished source away. The two members carry the request between these
 * steps, so a handler serves one request at a time.
 */
#include "PeloraVideoDesktop/movsource/MovByteStreamHandler.h"

#include "PeloraVideoDesktop/movsource/IMediaEnginePlayerOptions.h"
#include "platform/PropVariant.h"

#include <propsys.h>

namespace Quen::MediaSources {
namespace {

// Anything absent or of another type counts as consent; a request is declined when the player's
// options are there and say that the parser is off.
bool HasPlayerDeclined(IPropertyStore* properties) {
    Pelora::PropVariant value;
    if (!properties || FAILED(properties->GetValue(Win8Hardware::kPlayerOptionsKey, &value))) return false;
    if (value.vt != VT_UNKNOWN) return false;
    const auto options = Pelora::QueryAs<Win8Hardware::IMediaEnginePlayerOptions>(value.punkVal);
    return options && !options->IsCustomMovParserEnabled();
}

}  // namespace

HRESULT MovByteStreamHandler::BeginCreateObject(IMFByteStream*, LPCWSTR url, DWORD flags,
                                                IPropertyStore* properties, IUnknown** cancelCookie,
                                                IMFAsyncCallback* callback, IUnknown* state) {
    if (!url || !callback) return E_POINTER;
    if (!(flags & MF_RESOLUTION_MEDIASOURCE)) return E_INVALIDARG;
    if (HasPlayerDeclined(properties)) return MF_E_CANNOT_PARSE_BYTESTREAM;
    if (cancelCookie) *cancelCookie = nullptr;

    // This local reference keeps the source alive during OpenAsync, as EndCreateObject may already
    // have emptied source_ on another thread.
    ComPtr<MovMediaSource> source;
    RETURN_IF_FAILED(MovMediaSource::CreateInstance(&source));
    RETURN_IF_FAILED(MFCreateAsyncResult(nullptr, callback, state, &callerResult_));
    // The whole request may end on another thread before the open returns.
    source_ = source;
    // A file that cannot be parsed gives no failure here; its status arrives in Invoke.
    const HRESULT result = source->OpenAsync(url, this);
    if (FAILED(result)) {
        source->Shutdown();
        source_.Reset();
        callerResult_.Reset();
    }
    return result;
}

HRESULT MovByteStreamHandler::Invoke(IMFAsyncResult* openResult) {
    // EndCreateObject empties the member, perhaps while MFInvokeCallback still runs, so a copy
    // holds the result.
    const ComPtr<IMFAsyncResult> callerResult = callerResult_;
    if (!callerResult) return E_UNEXPECTED;
    const HRESULT status = source_ ? openResult->GetStatus() : E_UNEXPECTED;
    if (source_ && FAILED(status)) source_->Shutdown();
    callerResult->SetStatus(status);
    return MFInvokeCallback(callerResult.Get());
}

HRESULT MovByteStreamHandler::EndCreateObject(IMFAsyncResult* result, MF_OBJECT_TYPE* type,
                                              IUnknown** object) {
    if (!result || !type || !object) return E_POINTER;
    *type = MF_OBJECT_INVALID;
    *object = nullptr;
    const ComPtr<MovMediaSource> source = std::move(source_);
    const ComPtr<IMFAsyncResult> callerResult = std::move(callerResult_);
    RETURN_IF_FAILED(result->GetStatus());
    if (!source) return E_UNEXPECTED;
    *type = MF_OBJECT_MEDIASOURCE;
    return source->QueryInterface(IID_PPV_ARGS(object));
}

}  // namespace Quen::MediaSources
