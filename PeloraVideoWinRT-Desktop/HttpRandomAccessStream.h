#pragma once

#include "platform/winrt/Async.h"
#include "platform/winrt/Http.h"

namespace Pelora::WinRT {

// A remote file, read with range requests that carry the client's default headers. Every answer is
// held against the version that the first response described (its length, entity tag and date), so a
// file that changes on the server fails to read instead of being mixed with its old bytes. Any
// thread, one read or seek at a time.
class HttpRandomAccessStream final
    : public RuntimeObject<IRandomAccessStreamWithContentType, IRandomAccessStream, IContentTypeProvider,
                           IInputStream, IOutputStream, IClosable> {
public:
    // Fails unless the server has the file and offers ranges.
    static Async<OpenStreamOperation> CreateAsync(ComPtr<IHttpClient> client, ComPtr<IUriRuntimeClass> uri);

    HttpRandomAccessStream(ComPtr<IHttpClient> client, ComPtr<IUriRuntimeClass> uri);

    HString ContentType();

    STDMETHODIMP get_ContentType(HSTRING* contentType) override;
    STDMETHODIMP get_Size(UINT64* size) override;
    STDMETHODIMP get_Position(UINT64* position) override;
    STDMETHODIMP get_CanRead(boolean* canRead) override { return Return(true, canRead); }
    STDMETHODIMP get_CanWrite(boolean* canWrite) override { return Return(false, canWrite); }
    STDMETHODIMP Seek(UINT64 position) override;
    STDMETHODIMP ReadAsync(IBuffer* buffer, UINT32 count, InputStreamOptions options,
                           ReadOperation** operation) override;
    // The clone is this object. So Close only ends the response in progress: the stream stays usable.
    STDMETHODIMP CloneStream(IRandomAccessStream** clone) override { return Return(this, clone); }
    STDMETHODIMP Close() override;

    STDMETHODIMP put_Size(UINT64) override { return E_NOTIMPL; }
    STDMETHODIMP GetInputStreamAt(UINT64, IInputStream**) override { return E_NOTIMPL; }
    STDMETHODIMP GetOutputStreamAt(UINT64, IOutputStream**) override { return E_NOTIMPL; }
    STDMETHODIMP WriteAsync(IBuffer*, IAsyncOperationWithProgress<UINT32, UINT32>**) override {
        return E_NOTIMPL;
    }
    STDMETHODIMP FlushAsync(IAsyncOperation<boolean>**) override { return E_NOTIMPL; }

private:
    static constexpr uint64_t kUnknown = UINT64_MAX;

    // The first exchange describes the file; each later one opens its body at the position.
    Async<IAsyncAction> SendRequestAsync();
    Async<ReadOperation> ReadBodyAsync(ComPtr<IBuffer> buffer, UINT32 count, InputStreamOptions options);

    ComPtr<IHttpRequestMessage> BuildRequest();
    void CheckStatus(IHttpResponseMessage* response) const;
    void StoreDescription(IUnknown* headers, IUnknown* contentHeaders);
    uint64_t CheckAnswer(IHttpResponseMessage* response, IUnknown* headers, IUnknown* contentHeaders);
    void CheckVersion(IUnknown* headers, IUnknown* contentHeaders);
    void HoldEndOfFile(IUnknown* contentHeaders);
    void HoldLength(uint64_t length);
    bool IsAtEnd() const;
    ComPtr<IInputStream> Body();
    uint64_t BodyEnd();
    void ReplaceBody(ComPtr<IInputStream> body, uint64_t end = kUnknown);

    const ComPtr<IHttpClient> client_;
    const ComPtr<IUriRuntimeClass> uri_;
    std::atomic<bool> isDescribed_ = false;
    std::atomic<uint64_t> size_ = kUnknown;  // an answer may only confirm it once it is known
    std::atomic<uint64_t> position_ = 0;

    std::mutex mutex_;  // for what follows: Close and the getters may come during a read
    ComPtr<IInputStream> body_;
    uint64_t bodyEnd_ = kUnknown;  // where the body's bytes end in the file
    HString entityTag_;            // weak or strong, as received
    HString lastModified_;
    HString contentType_;
};

}  // namespace Pelora::WinRT
