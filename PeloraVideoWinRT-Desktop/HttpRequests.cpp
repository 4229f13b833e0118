/*
 * Wraps the platform's HTTP client in small functions that keep no state of their own. A download
 * runs through them in order: a client, a GET request, the send, a look at the status, then the
 * body as a stream. SendRequest and OpenBody only start their work and hand back the operation,
 * which the caller has to wait for.
 */
#include "PeloraVideoWinRT-Desktop/HttpRequests.h"

#include "PeloraVideoWinRT-Desktop/HeaderText.h"
#include "platform/winrt/Activation.h"

namespace Pelora::WinRT {

ComPtr<IHttpClient> CreateHttpClient(std::wstring_view headerLines) {
    auto client = Activate<IHttpClient>(ClassName::kHttpClient);
    const auto headers = Get(client, &IHttpClient::get_DefaultRequestHeaders);
    for (const HeaderLine& line : SplitHeaderLines(headerLines)) {
        // A game's Range or Host would make every request of the stream ask for something else.
        if (IsManagedHeaderName(line.name)) continue;
        // Each line has its own guard, so one that the platform refuses is dropped and the later
        // ones still go in.
        GuardQuietly([&] { InsertHeader(headers.Get(), line.name, line.value); });
    }
    return client;
}

ComPtr<IHttpRequestMessage> CreateGetRequest(IUriRuntimeClass* uri) {
    const auto method = Get(GetFactory(ClassName::kHttpMethod), &IHttpMethodStatics::get_Get);
    return Get(GetFactory(ClassName::kHttpRequestMessage), &IHttpRequestMessageFactory::Create, method, uri);
}

// The scheme comes from the text as it was given, which Wine's URI keeps while it knows no scheme name.
bool IsSecure(IUriRuntimeClass* uri) {
    const HString text = Get(uri, &IUriRuntimeClass::get_RawUri);
    const std::wstring_view scheme = text.View().substr(0, text.View().find(L':'));
    constexpr std::wstring_view kSecure = L"https";
    return scheme.size() < text.View().size() &&
           CompareStringOrdinal(scheme.data(), static_cast<int>(scheme.size()), kSecure.data(),
                                static_cast<int>(kSecure.size()), TRUE) == CSTR_EQUAL;
}

ComPtr<HttpResponseOperation> SendRequest(IHttpClient* client, IHttpRequestMessage* request) {
    return Get(client, &IHttpClient::SendRequestWithOptionAsync, request,
               HttpCompletionOption::ResponseHeadersRead);
}

ComPtr<InputStreamOperation> OpenBody(IHttpResponseMessage* response) {
    return Get(Get(response, &IHttpResponseMessage::get_Content), &IHttpContent::ReadAsInputStreamAsync);
}

HRESULT ConvertStatusToError(HttpStatusCode status) {
    switch (status) {
    case HttpStatusCode::Unauthorized: return HTTP_E_STATUS_DENIED;
    case HttpStatusCode::NotFound: return HTTP_E_STATUS_NOT_FOUND;
    // A 403 and a 500 both end here: callers can tell apart only 401, 404 and the rest.
    default: return HTTP_E_STATUS_UNEXPECTED;
    }
}

void InsertHeader(IUnknown* headers, std::wstring_view name, std::wstring_view value) {
    Get(headers, &StringMap::Insert, HString(name), HString(value));
}

std::optional<HString> FindHeader(IUnknown* headers, std::wstring_view name) {
    const HString key(name);
    // Lookup fails on a missing key, so asking first turns an absent header into nullopt instead
    // of an error.
    if (!Get(headers, &StringMap::HasKey, key)) return std::nullopt;
    return Get(headers, &StringMap::Lookup, key);
}

}  // namespace Pelora::WinRT
