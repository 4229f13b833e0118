#include "PeloraVideoWinRT-Desktop/HttpRandomAccessStream.h"

#include "PeloraVideoWinRT-Desktop/HeaderText.h"
#include "PeloraVideoWinRT-Desktop/HttpRequests.h"

#include <string>

namespace Pelora::WinRT {
namespace {

// Empty for a weak tag too, which never satisfies If-Match.
HString FindStrongEntityTag(IHttpResponseHeaderCollection* headers) {
    const std::optional<HString> tag = FindHeader(headers, L"etag");
    return tag && !tag->View().starts_with(L"W/") ? *tag : HString();
}

}  // namespace

Async<OpenStreamOperation> HttpRandomAccessStream::CreateAsync(ComPtr<IHttpClient> client,
                                                               ComPtr<IUriRuntimeClass> uri) {
    const auto stream = Make<HttpRandomAccessStream>(std::move(client), std::move(uri));
    co_await stream->SendRequestAsync();
    co_return stream;
}

HttpRandomAccessStream::HttpRandomAccessStream(ComPtr<IHttpClient> client, ComPtr<IUriRuntimeClass> uri)
    : client_(std::move(client)), uri_(std::move(uri)) {}

HString HttpRandomAccessStream::ContentType() {
    std::lock_guard hold(mutex_);
    return contentType_;
}

HRESULT HttpRandomAccessStream::get_ContentType(HSTRING* contentType) {
    return Guard([&] { return Return(ContentType(), contentType); });
}

HRESULT HttpRandomAccessStream::get_Size(UINT64* size) {
    return Return(size_.value_or(0), size);
}

HRESULT HttpRandomAccessStream::get_Position(UINT64* position) {
    return Return(position_.load(), position);
}

HRESULT HttpRandomAccessStream::Seek(UINT64 position) {
    if (position_.exchange(position) != position) ReplaceBody(nullptr);
    return S_OK;
}

HRESULT HttpRandomAccessStream::ReadAsync(IBuffer* buffer, UINT32 count, InputStreamOptions options,
                                          ReadOperation** operation) {
    if (!operation) return E_POINTER;
    *operation = nullptr;
    return Guard([&] { return Return(ReadBodyAsync(buffer, count, options), operation); });
}

HRESULT HttpRandomAccessStream::Close() {
    ReplaceBody(nullptr);
    return S_OK;
}

Async<IAsyncAction> HttpRandomAccessStream::SendRequestAsync() {
    const ComPtr<HttpRandomAccessStream> keepAlive = this;
    const auto response = co_await SendRequest(client_.Get(), BuildRequest().Get());
    CheckStatus(response.Get());
    StoreDescription(response.Get());
    if (isDescribed_.exchange(true)) ReplaceBody(co_await OpenBody(response.Get()));
}

Async<ReadOperation> HttpRandomAccessStream::ReadBodyAsync(ComPtr<IBuffer> buffer, UINT32 count,
                                                           InputStreamOptions options) {
    const ComPtr<HttpRandomAccessStream> keepAlive = this;
    // A server would refuse the range.
    if (size_ && position_ >= *size_) {
        Call(buffer, &IBuffer::put_Length, 0u);
        co_return buffer;
    }
    try {
        if (!Body()) co_await SendRequestAsync();
        auto filled = co_await Get(Body(), &IInputStream::ReadAsync, buffer, count, options);
        const UINT32 length = Get(filled, &IBuffer::get_Length);
        const bool endedEarly = length == 0 && count > 0 && size_.has_value();
        if (endedEarly) throw HResultError{HRESULT_FROM_WIN32(ERROR_HANDLE_EOF)};
        position_ += length;
        co_return filled;
    } catch (...) {
        // A failed or cancelled read may have consumed bytes, so the body is no longer at the position.
        ReplaceBody(nullptr);
        throw;
    }
}

ComPtr<IHttpRequestMessage> HttpRandomAccessStream::BuildRequest() {
    auto request = CreateGetRequest(uri_.Get());
    if (!isDescribed_) return request;

    const auto headers = Get(request, &IHttpRequestMessage::get_Headers);
    InsertHeader(headers.Get(), L"Range", L"bytes=" + std::to_wstring(position_) + L"-");
    std::lock_guard hold(mutex_);
    if (!entityTag_.IsEmpty()) InsertHeader(headers.Get(), L"If-Match", entityTag_.View());
    if (!lastModified_.IsEmpty()) InsertHeader(headers.Get(), L"If-Unmodified-Since", lastModified_.View());
    return request;
}

// A whole file in answer to a range request will do only when the range starts at its first byte.
void HttpRandomAccessStream::CheckStatus(IHttpResponseMessage* response) const {
    const HttpStatusCode status = Get(response, &IHttpResponseMessage::get_StatusCode);
    const bool isUsable = position_ == 0 ? Get(response, &IHttpResponseMessage::get_IsSuccessStatusCode)
                                         : status == HttpStatusCode::PartialContent;
    if (!isUsable) throw HResultError{ConvertStatusToError(status)};
}

void HttpRandomAccessStream::StoreDescription(IHttpResponseMessage* response) {
    const auto headers = Get(response, &IHttpResponseMessage::get_Headers);
    const auto contentHeaders =
        Get(Get(response, &IHttpResponseMessage::get_Content), &IHttpContent::get_Headers);

    if (!isDescribed_) {
        if (!FindHeader(headers.Get(), L"accept-ranges"))
            throw HResultError{HRESULT_FROM_WIN32(ERROR_NOT_SUPPORTED)};
        if (const auto text = FindHeader(contentHeaders.Get(), L"content-length")) {
            const std::optional<int64_t> length = ParseContentLength(text->View());
            if (!length) throw HResultError{HRESULT_FROM_WIN32(ERROR_INVALID_DATA)};
            size_ = *length;
        }
    }

    std::lock_guard hold(mutex_);
    contentType_ = FindHeader(contentHeaders.Get(), L"content-type").value_or(contentType_);
    if (entityTag_.IsEmpty()) entityTag_ = FindStrongEntityTag(headers.Get());
    if (lastModified_.IsEmpty())
        lastModified_ = FindHeader(contentHeaders.Get(), L"last-modified").value_or(HString());
}

ComPtr<IInputStream> HttpRandomAccessStream::Body() {
    std::lock_guard hold(mutex_);
    return body_;
}

// The old body is released after the lock.
void HttpRandomAccessStream::ReplaceBody(ComPtr<IInputStream> body) {
    std::lock_guard hold(mutex_);
    body_.Swap(body);
}

}  // namespace Pelora::WinRT
