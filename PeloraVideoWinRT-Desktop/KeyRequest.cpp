#include "PeloraVideoWinRT-Desktop/KeyRequest.h"

#include "PeloraVideoWinRT-Desktop/HttpRequests.h"
#include "platform/winrt/Activation.h"
#include "platform/winrt/Async.h"

namespace Pelora::WinRT {
namespace {

using Request = IAdaptiveMediaSourceDownloadRequestedEventArgs;
using Result = IAdaptiveMediaSourceDownloadResult;

ComPtr<IBuffer> CopyToBuffer(const std::vector<uint8_t>& bytes) {
    const auto stream = Activate<IOutputStream>(ClassName::kInMemoryStream);
    const auto writer =
        Get(GetFactory(ClassName::kDataWriter), &IDataWriterFactory::CreateDataWriter, stream);
    for (const uint8_t byte : bytes) Call(writer, &IDataWriter::WriteByte, byte);
    return Get(writer, &IDataWriter::DetachBuffer);
}

// A client of its own, so that the token goes out with nothing else.
ComPtr<IHttpClient> CreateBearerClient(std::wstring_view token) {
    auto client = CreateHttpClient();
    const auto authorization = Get(GetFactory(ClassName::kHttpCredentials),
                                   &IHttpCredentialsHeaderValueFactory::CreateFromSchemeWithToken,
                                   HString(L"Bearer"), HString(token));
    Call(Get(client, &IHttpClient::get_DefaultRequestHeaders),
         &IHttpRequestHeaderCollection::put_Authorization, authorization);
    return client;
}

void DownloadKey(Request* request, Result* result, std::wstring_view token, const std::stop_token& stop) {
    const auto client = CreateBearerClient(token);
    const auto message = CreateGetRequest(Get(request, &Request::get_ResourceUri).Get());
    const auto response = Wait(SendRequest(client.Get(), message.Get()), stop);
    if (Get(response, &IHttpResponseMessage::get_IsSuccessStatusCode)) {
        Call(result, &Result::put_InputStream, Wait(OpenBody(response.Get()), stop));
    } else {
        const HRESULT error = ConvertStatusToError(Get(response, &IHttpResponseMessage::get_StatusCode));
        Call(result, &Result::put_ExtendedStatus, error);
    }
}

}  // namespace

void AnswerKeyRequest(Request* request, const Credentials& credentials, const std::stop_token& stop) {
    if (credentials.key.empty() && !credentials.bearerToken) return;

    const auto result = Get(request, &Request::get_Result);
    const auto deferral = Get(request, &Request::GetDeferral);
    const bool wasAnswered = GuardQuietly([&] {
        if (credentials.key.empty()) {
            DownloadKey(request, result.Get(), *credentials.bearerToken, stop);
        } else {
            Call(result, &Result::put_Buffer, CopyToBuffer(credentials.key));
        }
    });
    // The stream would stall for ever on a deferral that is never completed.
    if (!wasAnswered) result->put_ExtendedStatus(HTTP_E_STATUS_UNEXPECTED);
    Call(deferral, &IAdaptiveMediaSourceDownloadRequestedDeferral::Complete);
}

}  // namespace Pelora::WinRT
