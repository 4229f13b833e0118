/*
 * Answers an adaptive stream's key requests, from a stored key or by a download with a bearer
 * token. AnswerKeyRequest takes a deferral, then either copies the stored key or goes through
 * AnswerWithToken to DownloadKey, which sends the request and reads the body on the calling
 * thread. Both paths leave a buffer on the request's result, and a refusal or failure leaves an
 * extended status there instead. The deferral is completed after either outcome.
 */
#include "PeloraVideoWinRT-Desktop/KeyRequest.h"

#include "PeloraVideoWinRT-Desktop/BufferTail.h"
#include "PeloraVideoWinRT-Desktop/Deadline.h"
#include "PeloraVideoWinRT-Desktop/HttpRequests.h"
#include "platform/winrt/Activation.h"
#include "platform/winrt/Async.h"

#include <algorithm>
#include <span>

namespace Pelora::WinRT {
namespace {

using Request = IAdaptiveMediaSourceDownloadRequestedEventArgs;
using Result = IAdaptiveMediaSourceDownloadResult;

// Far more than any key, and little enough to hold whatever a server sends.
constexpr UINT32 kLongestKey = 64 * 1024;
// Covers the send and all reads of the body together, not each wait by itself.
constexpr std::chrono::seconds kKeyDeadline{30};

template <class Container>
void Wipe(Container& container) {
    // A compiler may drop a plain memset on memory that is about to be freed, but not this call.
    // The size is in bytes: a token of 10 wide characters clears 20.
    SecureZeroMemory(container.data(), container.size() * sizeof(*container.data()));
}

// Memory for a downloaded key, wiped when it is released.
class KeyBuffer final : public RuntimeObject<IBuffer, Windows::Storage::Streams::IBufferByteAccess> {
public:
    explicit KeyBuffer(UINT32 capacity) : bytes_(capacity) {}
    ~KeyBuffer() override { Wipe(bytes_); }

    // Only the filled part: after a 16-byte answer this spans 16 of the 65537 bytes that ReadKey
    // allocates.
    std::span<const uint8_t> Bytes() const { return std::span(bytes_).first(length_); }

    STDMETHODIMP get_Capacity(UINT32* capacity) override { return Return(bytes_.size(), capacity); }
    STDMETHODIMP get_Length(UINT32* length) override { return Return(length_.load(), length); }
    STDMETHODIMP put_Length(UINT32 length) override {
        // The length may reach the capacity but not pass it, which keeps Bytes inside the vector.
        if (length > bytes_.size()) return E_INVALIDARG;
        length_ = length;
        return S_OK;
    }
    STDMETHODIMP Buffer(byte** bytes) override {
        if (!bytes) return E_POINTER;
        *bytes = bytes_.data();
        return S_OK;
    }

private:
    // Sized once by the constructor and never grown, so the pointer from Buffer stays good as long
    // as the object lives, and no reallocation leaves an unwiped copy behind.
    std::vector<uint8_t> bytes_;
    std::atomic<UINT32> length_ = 0;
};

ComPtr<IBuffer> CopyToBuffer(std::span<const uint8_t> bytes) {
    const auto stream = Activate<IOutputStream>(ClassName::kInMemoryStream);
    // The factory wants a stream, but nothing is ever stored to it: DetachBuffer takes the written
    // bytes straight from the writer.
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

// Reads the body until it ends. One byte more than a key may have is room enough to tell that the
// answer is too long.
ComPtr<KeyBuffer> ReadKey(IHttpResponseMessage* response, const std::stop_token& stop) {
    const auto body = Wait(OpenBody(response), stop);
    const auto key = Make<KeyBuffer>(kLongestKey + 1);
    // The length is both the count so far and the offset of the next read. A partial read returns
    // with whatever has arrived, so a 16-byte key may take reads of 10, 6 and 0 bytes, and the 0
    // marks the end.
    for (UINT32 length = 0;;) {
        // 65536 bytes pass and 65537 fail. Testing before the read also means that the room asked
        // for below is at least one byte.
        if (length > kLongestKey) throw HResultError{E_BOUNDS};
        const auto room = Make<BufferTail>(key, length);
        const auto answer = Wait(
            Get(body, &IInputStream::ReadAsync, room, kLongestKey + 1 - length, InputStreamOptions::Partial),
            stop);
        // ReadAsync may answer with a buffer other than the one it was given, so both are passed
        // on here.
        const UINT32 count = PlaceRead(answer.Get(), room.Get());
        if (count == 0) return key;
        length += count;
        // Bytes shows no more than this length admits, so it has to follow every read.
        Call(key, &IBuffer::put_Length, length);
    }
}

void DownloadKey(Request* request, Result* result, std::wstring_view token, const std::stop_token& stop) {
    const Deadline deadline(stop, kKeyDeadline);
    const auto client = CreateBearerClient(token);
    const auto message = CreateGetRequest(Get(request, &Request::get_ResourceUri).Get());
    const auto response = Wait(SendRequest(client.Get(), message.Get()), deadline.Token());
    if (Get(response, &IHttpResponseMessage::get_IsSuccessStatusCode)) {
        // The reference that ReadKey returns lasts to the end of this statement, which keeps the
        // span valid while it is copied.
        Call(result, &Result::put_Buffer, CopyToBuffer(ReadKey(response.Get(), deadline.Token())->Bytes()));
    } else {
        const HRESULT error = ConvertStatusToError(Get(response, &IHttpResponseMessage::get_StatusCode));
        Call(result, &Result::put_ExtendedStatus, error);
    }
}

void AnswerWithToken(Request* request, Result* result, std::wstring_view token, bool isPresentationSecure,
                     const std::stop_token& stop) {
    // An https presentation that names an http key is refused, and so is the reverse, before any
    // connection is made.
    if (isPresentationSecure && IsSecure(Get(request, &Request::get_ResourceUri).Get())) {
        DownloadKey(request, result, token, stop);
    } else {
        Call(result, &Result::put_ExtendedStatus, HTTP_E_STATUS_DENIED);
    }
}

}  // namespace

Credentials::~Credentials() {
    if (bearerToken) Wipe(*bearerToken);
    Wipe(key);
}

bool IsSendableToken(std::wstring_view token) {
    // A tab or a DEL (0x7F) fails, and so does a C1 control such as 0x85. An empty token passes,
    // as it has no character to object to.
    return std::ranges::none_of(token, [](wchar_t character) {
        return character <= L' ' || (character >= 0x7F && character <= 0x9F);
    });
}

void AnswerKeyRequest(Request* request, const Credentials& credentials, bool isPresentationSecure,
                      const std::stop_token& stop) {
    // This has to come before GetDeferral: once a deferral is taken, the platform waits for an
    // answer from here.
    if (credentials.key.empty() && !credentials.bearerToken) return;

    const auto result = Get(request, &Request::get_Result);
    const auto deferral = Get(request, &Request::GetDeferral);
    const bool wasAnswered = GuardQuietly([&] {
        // A stored key wins over a token, so with both set nothing is downloaded. The test at the
        // top guarantees a token when the key is empty.
        if (credentials.key.empty()) {
            AnswerWithToken(request, result.Get(), *credentials.bearerToken, isPresentationSecure, stop);
        } else {
            Call(result, &Result::put_Buffer, CopyToBuffer(credentials.key));
        }
    });
    // The stream would stall for ever on a deferral that is never completed.
    if (!wasAnswered) result->put_ExtendedStatus(HTTP_E_STATUS_UNEXPECTED);
    Call(deferral, &IAdaptiveMediaSourceDownloadRequestedDeferral::Complete);
}

}  // namespace Pelora::WinRT
