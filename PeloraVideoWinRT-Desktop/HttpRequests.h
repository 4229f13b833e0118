#pragma once

#include "platform/winrt/Calls.h"
#include "platform/winrt/Http.h"

namespace Pelora::WinRT {

// A client that sends the given header lines with every request, except those that the platform
// refuses and those that requests manage themselves.
ComPtr<IHttpClient> CreateHttpClient(std::wstring_view headerLines = {});

ComPtr<IHttpRequestMessage> CreateGetRequest(IUriRuntimeClass* uri);

// Whether the URI names HTTP over TLS.
bool IsSecure(IUriRuntimeClass* uri);

// Completes when the response's headers have arrived; its body is not read ahead.
ComPtr<HttpResponseOperation> SendRequest(IHttpClient* client, IHttpRequestMessage* request);

ComPtr<InputStreamOperation> OpenBody(IHttpResponseMessage* response);

// The result code that stands for a status that the caller cannot use.
HRESULT ConvertStatusToError(HttpStatusCode status);

// For any of the header collections.
void InsertHeader(IUnknown* headers, std::wstring_view name, std::wstring_view value);
std::optional<HString> FindHeader(IUnknown* headers, std::wstring_view name);

}  // namespace Pelora::WinRT
