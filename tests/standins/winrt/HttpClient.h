#pragma once

#include "tests/standins/winrt/HttpExchange.h"
#include "tests/standins/winrt/Support.h"
#include "tests/support/Files.h"

namespace Pelora::Testing::Runtime {

ComPtr<IActivationFactory> CreateHttpClientFactory();
ComPtr<IActivationFactory> CreateHttpCredentialsFactory();
ComPtr<IActivationFactory> CreateHttpMethodFactory();
ComPtr<IActivationFactory> CreateHttpRequestFactory();

std::wstring ToText(IUriRuntimeClass* uri);

// The platform's own downloads. The client may be null; a status other than success is thrown.
ComPtr<IHttpResponseMessage> Fetch(IHttpClient* client, const std::wstring& url, const std::stop_token& stop);
Bytes ReadContent(IHttpResponseMessage* response, const std::stop_token& stop);

}  // namespace Pelora::Testing::Runtime
