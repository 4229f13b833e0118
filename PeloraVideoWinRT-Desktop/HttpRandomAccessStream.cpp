#include "PeloraVideoWinRT-Desktop/HttpRandomAccessStream.h"

#include "PeloraVideoWinRT-Desktop/BufferTail.h"
#include "PeloraVideoWinRT-Desktop/HeaderText.h"
#include "PeloraVideoWinRT-Desktop/HttpDate.h"
#include "PeloraVideoWinRT-Desktop/HttpRequests.h"

#include <chrono>
#include <string>

namespace Pelora::WinRT {
namespace {

// What an answer gives when it is not about the version of the file that is being read.
constexpr HRESULT kFileChanged = HRESULT_FROM_WIN32(ERROR_FILE_INVALID);
constexpr HRESULT kWrongBytes = HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
constexpr HRESULT kNotSupported = HRESULT_FROM_WIN32(ERROR_NOT_SUPPORTED);

constexpr auto kRangeNotSatisfiable = static_cast<HttpStatusCode>(416);

// A weak tag never satisfies If-Match.
bool IsStrongEntityTag(const HString& tag) {
    return !tag.IsEmpty() && !tag.View().starts_with(L"W/");
}

HString FindHeaderOrEmpty(IUnknown* headers, std::wstring_view name) {
    return FindHeader(headers, name).value_or(HString());
}

int CurrentYear() {
    using namespace std::chrono;
    return static_cast<int>(year_month_day(floor<days>(system_clock::now())).year());
}

// A server may write the same instant in another of the forms of an HTTP date.
bool IsSameDate(std::wstring_view given, std::wstring_view stored) {
    if (given == stored) return true;
    const int currentYear = CurrentYear();
    const std::optional<int64_t> instant = ParseHttpDate(given, currentYear);
    return instant && instant == ParseHttpDate(stored, currentYear);
}

// Ranges count the bytes of the coded form, which the platform's client would hand out decoded.
void CheckCoding(IUnknown* contentHeaders) {
    const std::optional<HString> coding = FindHeader(contentHeaders, L"content-encoding");
    if (coding && !IsIdentityCoding(coding->View())) throw HResultError{kNotSupported};
}

// Nothing when the answer gives no length; a length that is no number fails it.
std::optional<uint64_t> ReadContentLength(IUnknown* contentHeaders) {
    const auto text = FindHeader(contentHeaders, L"content-length");
    if (!text) return std::nullopt;
    const std::optional<int64_t> length = ParseContentLength(text->View());
    if (!length) throw HResultError{kWrongBytes};
    return *length;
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
    const uint64_t known = size_;
    return Return(known == kUnknown ? 0 : known, size);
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
    const auto headers = Get(response, &IHttpResponseMessage::get_Headers);
    const auto contentHeaders =
        Get(Get(response, &IHttpResponseMessage::get_Content), &IHttpContent::get_Headers);
    if (isDescribed_ && Get(response, &IHttpResponseMessage::get_StatusCode) == kRangeNotSatisfiable) {
        HoldEndOfFile(contentHeaders.Get());
        co_return;
    }
    CheckStatus(response.Get());
    CheckCoding(contentHeaders.Get());
    {
        std::lock_guard hold(mutex_);
        contentType_ = FindHeader(contentHeaders.Get(), L"content-type").value_or(contentType_);
    }
    if (!isDescribed_) {
        StoreDescription(headers.Get(), contentHeaders.Get());
        isDescribed_ = true;
        co_return;
    }
    const uint64_t end = CheckAnswer(response.Get(), headers.Get(), contentHeaders.Get());
    ReplaceBody(co_await OpenBody(response.Get()), end);
}

// Fills the buffer, unless the file ends first or the options let a part do.
Async<ReadOperation> HttpRandomAccessStream::ReadBodyAsync(ComPtr<IBuffer> buffer, UINT32 count,
                                                           InputStreamOptions options) {
    const ComPtr<HttpRandomAccessStream> keepAlive = this;
    const uint64_t start = position_;
    try {
        UINT32 filled = 0;
        while (filled < count && !IsAtEnd()) {
            // An answer may stop short of the file's end, as when a proxy caps open-ended ranges.
            if (position_ >= BodyEnd()) ReplaceBody(nullptr);
            if (!Body()) co_await SendRequestAsync();
            // The server may only now have told where the file ends.
            if (IsAtEnd()) break;
            // A body that runs on past the range that its answer gave is not read beyond it.
            const auto wanted =
                static_cast<UINT32>(std::min<uint64_t>(count - filled, BodyEnd() - position_));
            const ComPtr<IBuffer> room = filled ? As<IBuffer>(Make<BufferTail>(buffer, filled)) : buffer;
            const auto answer = co_await Get(Body(), &IInputStream::ReadAsync, room, wanted, options);
            const UINT32 length = PlaceRead(answer.Get(), room.Get());
            // The body ended before the bytes that its answer announced.
            if (length == 0 && size_ != kUnknown) throw HResultError{HRESULT_FROM_WIN32(ERROR_HANDLE_EOF)};
            if (length == 0) break;
            filled += length;
            position_ += length;
            if (static_cast<UINT32>(options) & static_cast<UINT32>(InputStreamOptions::Partial)) break;
        }
        Call(buffer, &IBuffer::put_Length, filled);
        co_return buffer;
    } catch (...) {
        // A failed or cancelled read may have consumed bytes, so the body is no longer at the position.
        ReplaceBody(nullptr);
        position_ = start;
        throw;
    }
}

ComPtr<IHttpRequestMessage> HttpRandomAccessStream::BuildRequest() {
    auto request = CreateGetRequest(uri_.Get());
    const auto headers = Get(request, &IHttpRequestMessage::get_Headers);
    // The platform's client would otherwise ask for a compressed form, whose ranges are not the file's.
    InsertHeader(headers.Get(), L"Accept-Encoding", L"identity");
    if (!isDescribed_) return request;

    InsertHeader(headers.Get(), L"Range", L"bytes=" + std::to_wstring(position_) + L"-");
    std::lock_guard hold(mutex_);
    if (IsStrongEntityTag(entityTag_)) InsertHeader(headers.Get(), L"If-Match", entityTag_.View());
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

void HttpRandomAccessStream::StoreDescription(IUnknown* headers, IUnknown* contentHeaders) {
    const std::optional<HString> ranges = FindHeader(headers, L"accept-ranges");
    if (!ranges || !OffersByteRanges(ranges->View())) throw HResultError{kNotSupported};
    if (const std::optional<uint64_t> length = ReadContentLength(contentHeaders)) size_ = *length;
    std::lock_guard hold(mutex_);
    entityTag_ = FindHeaderOrEmpty(headers, L"etag");
    lastModified_ = FindHeaderOrEmpty(contentHeaders, L"last-modified");
}

// Gives where the answer's bytes end in the file. Throws unless they start at the position and belong
// to the file that the first answer described, before any of them is read.
uint64_t HttpRandomAccessStream::CheckAnswer(IHttpResponseMessage* response, IUnknown* headers,
                                             IUnknown* contentHeaders) {
    CheckVersion(headers, contentHeaders);
    if (Get(response, &IHttpResponseMessage::get_StatusCode) == HttpStatusCode::PartialContent) {
        const auto text = FindHeader(contentHeaders, L"content-range");
        const std::optional<ByteRange> range = text ? ParseContentRange(text->View()) : std::nullopt;
        if (!range || range->first != position_) throw HResultError{kWrongBytes};
        HoldLength(range->length);
        return range->last + 1;
    }
    // The whole file, which CheckStatus accepts only at the first byte.
    if (const std::optional<uint64_t> length = ReadContentLength(contentHeaders)) HoldLength(*length);
    return size_;
}

// A tag or date that the first answer gave must come back unchanged.
void HttpRandomAccessStream::CheckVersion(IUnknown* headers, IUnknown* contentHeaders) {
    const HString tag = FindHeaderOrEmpty(headers, L"etag");
    const HString date = FindHeaderOrEmpty(contentHeaders, L"last-modified");
    std::lock_guard hold(mutex_);
    const bool isSame = (entityTag_.IsEmpty() || tag.View() == entityTag_.View()) &&
                        (lastModified_.IsEmpty() || IsSameDate(date.View(), lastModified_.View()));
    if (!isSame) throw HResultError{kFileChanged};
}

// A range that starts at or past the end of the file is refused with the file's length. The
// preconditions that went with the request held, or the server would have refused it for them first.
void HttpRandomAccessStream::HoldEndOfFile(IUnknown* contentHeaders) {
    const auto text = FindHeader(contentHeaders, L"content-range");
    const std::optional<uint64_t> length = text ? ParseUnsatisfiedRange(text->View()) : std::nullopt;
    if (!length || position_ < *length) throw HResultError{kWrongBytes};
    HoldLength(*length);
}

// The first length that an answer gives is the file's, when the first answer gave none.
void HttpRandomAccessStream::HoldLength(uint64_t length) {
    uint64_t known = kUnknown;
    if (!size_.compare_exchange_strong(known, length) && known != length) throw HResultError{kFileChanged};
}

bool HttpRandomAccessStream::IsAtEnd() const {
    const uint64_t size = size_;
    return size != kUnknown && position_ >= size;
}

ComPtr<IInputStream> HttpRandomAccessStream::Body() {
    std::lock_guard hold(mutex_);
    return body_;
}

uint64_t HttpRandomAccessStream::BodyEnd() {
    std::lock_guard hold(mutex_);
    return body_ ? bodyEnd_ : kUnknown;
}

// The old body is released after the lock.
void HttpRandomAccessStream::ReplaceBody(ComPtr<IInputStream> body, uint64_t end) {
    std::lock_guard hold(mutex_);
    body_.Swap(body);
    bodyEnd_ = end;
}

}  // namespace Pelora::WinRT
