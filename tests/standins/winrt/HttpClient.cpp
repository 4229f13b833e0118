/*
 * Serves the WinRT HttpClient interfaces, with the network work left to HttpExchange. Sending
 * merges the request's headers with the client's defaults and starts an operation that builds a
 * Response, which shares its exchange with the Body inside its Content. The body is later read
 * from that same exchange, and decoded if it came gzip-coded. Fetch and ReadContent take the same
 * path for C++ callers and wait for the result. Interfaces are cast straight to the classes here,
 * so requests, credentials and responses must be objects that this code made.
 */
#include "tests/standins/winrt/HttpClient.h"

#include "tests/standins/winrt/Buffers.h"
#include "tests/standins/winrt/Gzip.h"

namespace Pelora::Testing::Runtime {
namespace {

struct Credentials final : RuntimeObject<IHttpCredentialsHeaderValue> {
    explicit Credentials(std::wstring headerValue) : text(std::move(headerValue)) {}
    const std::wstring text;
};

template <class Interface>
class HeaderCollection : public RuntimeObject<Interface, StringMap> {
public:
    STDMETHODIMP Lookup(HSTRING name, HSTRING* value) override {
        const auto found = headers.find(std::wstring(HString::View(name)));
        return found == headers.end() ? E_BOUNDS : Return(HString(found->second), value);
    }

    STDMETHODIMP HasKey(HSTRING name, boolean* found) override {
        return Return(headers.contains(std::wstring(HString::View(name))), found);
    }

    STDMETHODIMP Insert(HSTRING name, HSTRING value, boolean* replaced) override {
        const std::wstring key(HString::View(name));
        // Refuses an empty name and one with characters that separate tokens in HTTP, such as
        // "Content Type" with its space.
        if (key.empty() || key.find_first_of(L" \t()<>@,;:\\\"/[]?={}") != key.npos) return E_INVALIDARG;
        // insert_or_assign tells whether the name was new, so its answer is negated to say whether
        // a value was replaced. Names that differ only in case are one key.
        return Return(!headers.insert_or_assign(key, HString::View(value)).second, replaced);
    }

    Headers headers;
};

class RequestHeaders final : public HeaderCollection<IHttpRequestHeaderCollection> {
public:
    STDMETHODIMP put_Authorization(IHttpCredentialsHeaderValue* value) override {
        headers[L"Authorization"] = static_cast<Credentials*>(value)->text;
        return S_OK;
    }
    STDMETHODIMP Append(HSTRING, HSTRING) override { return E_NOTIMPL; }
    STDMETHODIMP TryAppendWithoutValidation(HSTRING, HSTRING, boolean*) override { return E_NOTIMPL; }
};

struct Request final : RuntimeObject<IHttpRequestMessage> {
    explicit Request(std::wstring address) : url(std::move(address)) {}
    STDMETHODIMP get_Headers(IHttpRequestHeaderCollection** value) override { return Return(headers, value); }

    const std::wstring url;
    const ComPtr<RequestHeaders> headers = Make<RequestHeaders>();
};

class Body final : public RuntimeObject<IInputStream> {
public:
    explicit Body(std::shared_ptr<HttpExchange> exchange) : exchange_(std::move(exchange)) {}

    STDMETHODIMP ReadAsync(IBuffer* buffer, UINT32 count, InputStreamOptions,
                           ReadOperation** operation) override {
        // The length is set before the read because ViewBytes spans only the valid bytes, and that
        // span is what Read fills. A count above a MemoryBuffer's capacity fails here, before the
        // body is marked as being read.
        RETURN_IF_FAILED(buffer->put_Length(count));
        // Setting the flag and testing its old value is one atomic step, so of two overlapping
        // reads one is sure to be noticed.
        RequireProperUse(!isReading_.exchange(true), "a body was read during a read, or after a failed one");
        ReachStep(RuntimeStep::BodyRead);
        // The operation holds its own references to the body and the buffer, so the caller may
        // release both before it ends.
        return StartAsync(
            operation, [self = ComPtr<Body>(this), filled = ComPtr<IBuffer>(buffer)](const std::stop_token&) {
                // Cuts the length down to what was read. A length of 0 is how the caller learns
                // that the body has ended.
                filled->put_Length(self->Read(ViewBytes(filled.Get())));
                // Not reached when Read throws, so the flag stays set after a failure and the next
                // read is reported as improper use.
                self->isReading_ = false;
                return filled;
            });
    }

private:
    // A compressed body is read whole and handed out decoded.
    size_t Read(std::span<uint8_t> buffer) {
        // Other bodies go straight from the exchange into the caller's buffer, with nothing kept
        // here.
        if (!IsGzipCoded(exchange_->ResponseHeaders())) return exchange_->Read(buffer);
        if (!decoded_) {
            // The exchange fills what it is given unless the body ends first.
            Bytes coded(16384);
            // A read that leaves room marks the end of the body. With 20000 bytes, the first read
            // fills 16384, the vector grows to 32768 and the second read adds 3616. A body of
            // exactly 16384 bytes takes a second read that adds none.
            for (size_t filled = 0;; coded.resize(coded.size() * 2)) {
                filled += exchange_->Read(std::span(coded).subspan(filled));
                if (filled < coded.size()) {
                    coded.resize(filled);
                    break;
                }
            }
            decoded_ = DecodeGzip(coded);
        }
        // Gives 0 once everything has been handed out, which ends the stream for the caller. With
        // 100 decoded bytes and a buffer of 64, reads give 64, 36 and 0.
        const size_t count = std::min(buffer.size(), decoded_->size() - handedOut_);
        std::copy_n(decoded_->begin() + handedOut_, count, buffer.begin());
        handedOut_ += count;
        return count;
    }

    const std::shared_ptr<HttpExchange> exchange_;
    std::atomic<bool> isReading_ = false;
    // Empty until the first read of a gzip-coded body. The optional tells a body not yet decoded
    // from one that decoded to nothing, so the exchange is not drained twice.
    std::optional<Bytes> decoded_;
    size_t handedOut_ = 0;
};

struct Content final : RuntimeObject<IHttpContent> {
    explicit Content(std::shared_ptr<HttpExchange> exchange) : body(Make<Body>(std::move(exchange))) {}

    STDMETHODIMP get_Headers(IHttpContentHeaderCollection** value) override { return Return(headers, value); }
    STDMETHODIMP ReadAsInputStreamAsync(InputStreamOperation** operation) override {
        // Hands out the same Body each time, so a second stream goes on where the first one
        // stopped.
        return StartAsync(operation, [stream = body](const std::stop_token&) { return stream; });
    }

    const ComPtr<Body> body;
    const ComPtr<HeaderCollection<IHttpContentHeaderCollection>> headers =
        Make<HeaderCollection<IHttpContentHeaderCollection>>();
};

class Response final : public RuntimeObject<IHttpResponseMessage> {
public:
    // As on the platform, each header is in only one of the two collections.
    explicit Response(const std::shared_ptr<HttpExchange>& exchange)
        : status_(exchange->Status()), content_(Make<Content>(exchange)) {
        for (const auto& [name, value] : exchange->ResponseHeaders()) {
            // Content-Type matches by its first eight characters and Last-Modified by its whole
            // name, both whatever their case. ETag matches neither and goes to the response's own
            // collection.
            const bool isAboutContent =
                _wcsnicmp(name.c_str(), L"Content-", 8) == 0 || _wcsicmp(name.c_str(), L"Last-Modified") == 0;
            (isAboutContent ? content_->headers->headers : headers_->headers)[name] = value;
        }
    }

    STDMETHODIMP get_Content(IHttpContent** value) override { return Return(content_, value); }
    STDMETHODIMP get_Headers(IHttpResponseHeaderCollection** value) override {
        return Return(headers_, value);
    }
    STDMETHODIMP get_IsSuccessStatusCode(boolean* value) override {
        // The integer division leaves the class of the status: 206 gives 2 and counts as success,
        // 304 gives 3 and does not.
        return Return(status_ / 100 == 2, value);
    }
    STDMETHODIMP get_StatusCode(HttpStatusCode* value) override {
        return Return(HttpStatusCode(status_), value);
    }

private:
    const int status_;
    const ComPtr<Content> content_;
    const ComPtr<HeaderCollection<IHttpResponseHeaderCollection>> headers_ =
        Make<HeaderCollection<IHttpResponseHeaderCollection>>();
};

class Client final : public RuntimeObject<IHttpClient> {
public:
    STDMETHODIMP SendRequestWithOptionAsync(IHttpRequestMessage* message, HttpCompletionOption option,
                                            HttpResponseOperation** operation) override {
        RequireProperUse(option == HttpCompletionOption::ResponseHeadersRead,
                         "a whole body was to be buffered");
        const auto* request = static_cast<Request*>(message);
        // Works on a copy, so the defaults merged in below do not end up in the request itself.
        Headers headers = request->headers->headers;
        // insert leaves names that are already there alone. The order therefore sets the priority:
        // the request's headers first, then the client's defaults, then the standard
        // Accept-Encoding.
        headers.insert(defaults_->headers.begin(), defaults_->headers.end());
        // The platform's client decompresses answers unless told otherwise, and asks for that.
        headers.insert({L"Accept-Encoding", kDefaultAcceptEncoding});
        // Captures the address and headers by value, so the operation does not depend on the
        // message staying alive or unchanged. Connection errors are thrown inside the operation,
        // by the exchange's constructor.
        return StartAsync(operation, [url = request->url, headers](const std::stop_token&) {
            return Make<Response>(std::make_shared<HttpExchange>(url, headers));
        });
    }

    STDMETHODIMP get_DefaultRequestHeaders(IHttpRequestHeaderCollection** value) override {
        return Return(defaults_, value);
    }

private:
    const ComPtr<RequestHeaders> defaults_ = Make<RequestHeaders>();
};

struct CredentialsFactory final : StaticsFactory<IHttpCredentialsHeaderValueFactory> {
    STDMETHODIMP CreateFromSchemeWithToken(HSTRING scheme, HSTRING token,
                                           IHttpCredentialsHeaderValue** credentials) override {
        // Joins the two with a space into the finished header value: "Bearer" and "abc" give
        // "Bearer abc".
        return Return(
            Make<Credentials>(std::wstring(HString::View(scheme)).append(L" ").append(HString::View(token))),
            credentials);
    }
};

struct MethodFactory final : StaticsFactory<IHttpMethodStatics> {
    // The method object carries no verb. Requests check it for null and drop it, as HttpExchange
    // sends GET regardless.
    STDMETHODIMP get_Get(IHttpMethod** method) override {
        return Return(Make<RuntimeObject<IHttpMethod>>(), method);
    }
};

struct RequestFactory final : StaticsFactory<IHttpRequestMessageFactory> {
    STDMETHODIMP Create(IHttpMethod* method, IUriRuntimeClass* uri, IHttpRequestMessage** request) override {
        return method && uri ? Return(Make<Request>(ToText(uri)), request) : E_POINTER;
    }
};

}  // namespace

ComPtr<IActivationFactory> CreateHttpClientFactory() {
    return Make<DefaultFactory<Client>>();
}

ComPtr<IActivationFactory> CreateHttpCredentialsFactory() {
    return Make<CredentialsFactory>();
}

ComPtr<IActivationFactory> CreateHttpMethodFactory() {
    return Make<MethodFactory>();
}

ComPtr<IActivationFactory> CreateHttpRequestFactory() {
    return Make<RequestFactory>();
}

std::wstring ToText(IUriRuntimeClass* uri) {
    return std::wstring(Get(uri, &IUriRuntimeClass::get_RawUri).View());
}

ComPtr<IHttpResponseMessage> Fetch(IHttpClient* client, const std::wstring& url,
                                   const std::stop_token& stop) {
    // Without a client, a fresh one with no default headers sends the request.
    const auto sender = client ? As<IHttpClient>(client) : As<IHttpClient>(Make<Client>());
    auto response = Wait(Get(sender, &IHttpClient::SendRequestWithOptionAsync, Make<Request>(url),
                             HttpCompletionOption::ResponseHeadersRead),
                         stop);
    // An error status such as 404 arrives as an ordinary response, so it has to be turned into an
    // exception here.
    if (!Get(response, &IHttpResponseMessage::get_IsSuccessStatusCode))
        throw HResultError{HTTP_E_STATUS_UNEXPECTED};
    return response;
}

Bytes ReadContent(IHttpResponseMessage* response, const std::stop_token& stop) {
    // Takes the body directly instead of asking the content for a stream, but still reads through
    // ReadAsync, so decoding and the check for overlapping reads apply. The content stays
    // referenced until the whole expression is done.
    return ReadToEnd(
        static_cast<Content*>(Get(response, &IHttpResponseMessage::get_Content).Get())->body.Get(), stop);
}

}  // namespace Pelora::Testing::Runtime
