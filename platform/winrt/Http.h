/*
 * Declares just enough of the platform's HTTP client to send a request and read its answer as a
 * stream. The factories make a method, a request and credentials. The client turns a request into
 * an asynchronous operation, and its result leads to the status, the headers and the content.
 * These are bare interfaces without state: position in the table selects the method, and the id
 * below each interface is what a query asks for.
 */
#pragma once

// Windows.Web.Http and its headers. Every header collection also answers StringMap.

#include "platform/winrt/Streams.h"

// The low 16 bits of the next two codes are the HTTP status itself: 0x191 is 401 and 0x194 is 404,
// the same numbers as Unauthorized and NotFound below.
inline constexpr HRESULT HTTP_E_STATUS_UNEXPECTED = static_cast<HRESULT>(0x80190001);
inline constexpr HRESULT HTTP_E_STATUS_DENIED = static_cast<HRESULT>(0x80190191);
inline constexpr HRESULT HTTP_E_STATUS_NOT_FOUND = static_cast<HRESULT>(0x80190194);

// ResponseHeadersRead, value 1, completes the operation once the headers are in, so the body can
// still be arriving while it is read.
enum class HttpCompletionOption : INT32 { ResponseContentRead, ResponseHeadersRead };
// Only some statuses have a name. A server may send others, and the variable then holds that plain
// number, so a switch over it needs a default.
enum class HttpStatusCode : INT32 { Ok = 200, PartialContent = 206, Unauthorized = 401, NotFound = 404 };

// Stays incomplete because it only serves as a template argument here. Implementing a
// ProgressHandler, which takes it by value, would need the full definition.
struct HttpProgress;

// Passed on as an opaque pointer, from the factory below to put_Authorization.
struct IHttpCredentialsHeaderValue : IInspectable {};
__CRT_UUID_DECL(IHttpCredentialsHeaderValue, 0xc34cc3cb, 0x542e, 0x4177, 0xa6, 0xc7, 0xb6, 0x74, 0xce, 0x19,
                0x3f, 0xbf)

struct IHttpCredentialsHeaderValueFactory : IInspectable {
    PELORA_UNUSED_SLOT(CreateFromScheme);
    virtual HRESULT CreateFromSchemeWithToken(HSTRING scheme, HSTRING token,
                                              IHttpCredentialsHeaderValue** credentials) = 0;
};
__CRT_UUID_DECL(IHttpCredentialsHeaderValueFactory, 0xf21d9e91, 0x4d1c, 0x4182, 0xbf, 0xd1, 0x34, 0x47, 0x0a,
                0x62, 0xf9, 0x50)

struct IHttpRequestHeaderCollection : IInspectable {
    PELORA_UNUSED_SLOT(get_Accept);
    PELORA_UNUSED_SLOT(get_AcceptEncoding);
    PELORA_UNUSED_SLOT(get_AcceptLanguage);
    PELORA_UNUSED_SLOT(get_Authorization);
    // IInspectable takes table entries 0 to 5 and the four slots above take 6 to 9, so this is
    // entry 10. Dropping a slot would call a neighbour instead, without any compiler error.
    virtual HRESULT put_Authorization(IHttpCredentialsHeaderValue* value) = 0;
    PELORA_UNUSED_SLOT(get_CacheControl);
    PELORA_UNUSED_SLOT(get_Connection);
    PELORA_UNUSED_SLOT(get_Cookie);
    PELORA_UNUSED_SLOT(get_Date);
    PELORA_UNUSED_SLOT(put_Date);
    PELORA_UNUSED_SLOT(get_Expect);
    PELORA_UNUSED_SLOT(get_From);
    PELORA_UNUSED_SLOT(put_From);
    PELORA_UNUSED_SLOT(get_Host);
    PELORA_UNUSED_SLOT(put_Host);
    PELORA_UNUSED_SLOT(get_IfModifiedSince);
    PELORA_UNUSED_SLOT(put_IfModifiedSince);
    PELORA_UNUSED_SLOT(get_IfUnmodifiedSince);
    PELORA_UNUSED_SLOT(put_IfUnmodifiedSince);
    PELORA_UNUSED_SLOT(get_MaxForwards);
    PELORA_UNUSED_SLOT(put_MaxForwards);
    PELORA_UNUSED_SLOT(get_ProxyAuthorization);
    PELORA_UNUSED_SLOT(put_ProxyAuthorization);
    PELORA_UNUSED_SLOT(get_Referer);
    PELORA_UNUSED_SLOT(put_Referer);
    PELORA_UNUSED_SLOT(get_TransferEncoding);
    PELORA_UNUSED_SLOT(get_UserAgent);
    virtual HRESULT Append(HSTRING name, HSTRING value) = 0;
    // Reports a refused header through the flag, with a successful HRESULT, so Call and Get do not
    // throw for it. The flag has to be looked at.
    virtual HRESULT TryAppendWithoutValidation(HSTRING name, HSTRING value, boolean* succeeded) = 0;
};
__CRT_UUID_DECL(IHttpRequestHeaderCollection, 0xaf40329b, 0xb544, 0x469b, 0x86, 0xb9, 0xac, 0x3d, 0x46, 0x6f,
                0xea, 0x36)

struct IHttpResponseHeaderCollection : IInspectable {};
// Has no methods of its own here: query it for StringMap to read a header. Lookup fails for a
// missing name, so ask HasKey first when a header is optional.
__CRT_UUID_DECL(IHttpResponseHeaderCollection, 0x7a990969, 0xfa3f, 0x41ed, 0xaa, 0xc6, 0xbf, 0x95, 0x79, 0x75,
                0xc1, 0x6b)

struct IHttpContentHeaderCollection : IInspectable {};
__CRT_UUID_DECL(IHttpContentHeaderCollection, 0x40612a44, 0x47ae, 0x4b7e, 0x91, 0x24, 0x69, 0x62, 0x8b, 0x64,
                0xaa, 0x18)

struct IHttpMethod : IInspectable {};
__CRT_UUID_DECL(IHttpMethod, 0x728d4022, 0x700d, 0x4fe0, 0xaf, 0xa5, 0x40, 0x29, 0x9c, 0x58, 0xdb, 0xfd)

struct IHttpMethodStatics : IInspectable {
    // Not an HTTP GET: a property getter for the DELETE method, which comes before GET in the
    // table.
    PELORA_UNUSED_SLOT(get_Delete);
    virtual HRESULT get_Get(IHttpMethod** value) = 0;
};
__CRT_UUID_DECL(IHttpMethodStatics, 0x64d171f0, 0xd99a, 0x4153, 0x8d, 0xc6, 0xd6, 0x8c, 0xc4, 0xcc, 0xe3,
                0x17)

struct IHttpRequestMessage : IInspectable {
    PELORA_UNUSED_SLOT(get_Content);
    PELORA_UNUSED_SLOT(put_Content);
    virtual HRESULT get_Headers(IHttpRequestHeaderCollection** value) = 0;
};
__CRT_UUID_DECL(IHttpRequestMessage, 0xf5762b3c, 0x74d4, 0x4811, 0xb5, 0xdc, 0x9f, 0x8b, 0x4e, 0x2f, 0x9a,
                0xbf)

struct IHttpRequestMessageFactory : IInspectable {
    virtual HRESULT Create(IHttpMethod* method, IUriRuntimeClass* uri, IHttpRequestMessage** request) = 0;
};
__CRT_UUID_DECL(IHttpRequestMessageFactory, 0x5bac994e, 0x3886, 0x412e, 0xae, 0xc3, 0x52, 0xec, 0x7f, 0x25,
                0x61, 0x6f)

struct IHttpContent : IInspectable {
    // Headers that describe the body, such as Content-Length, Content-Range and Content-Type, are
    // found here and not among the response's own headers.
    virtual HRESULT get_Headers(IHttpContentHeaderCollection** value) = 0;
    PELORA_UNUSED_SLOT(BufferAllAsync);
    PELORA_UNUSED_SLOT(ReadAsBufferAsync);
    virtual HRESULT ReadAsInputStreamAsync(InputStreamOperation** operation) = 0;
};
__CRT_UUID_DECL(IHttpContent, 0x6b14a441, 0xfba7, 0x4bd2, 0xaf, 0x0a, 0x83, 0x9d, 0xe7, 0xc2, 0x95, 0xda)

struct IHttpResponseMessage : IInspectable {
    virtual HRESULT get_Content(IHttpContent** value) = 0;
    PELORA_UNUSED_SLOT(put_Content);
    virtual HRESULT get_Headers(IHttpResponseHeaderCollection** value) = 0;
    // True for 200 to 299, so it does not tell a partial answer (206) from a whole one (200).
    // Compare get_StatusCode where a range was asked for.
    virtual HRESULT get_IsSuccessStatusCode(boolean* value) = 0;
    PELORA_UNUSED_SLOT(get_ReasonPhrase);
    PELORA_UNUSED_SLOT(put_ReasonPhrase);
    PELORA_UNUSED_SLOT(get_RequestMessage);
    PELORA_UNUSED_SLOT(put_RequestMessage);
    PELORA_UNUSED_SLOT(get_Source);
    PELORA_UNUSED_SLOT(put_Source);
    virtual HRESULT get_StatusCode(HttpStatusCode* value) = 0;
};
__CRT_UUID_DECL(IHttpResponseMessage, 0xfee200fb, 0x8664, 0x44e0, 0x95, 0xd9, 0x42, 0x69, 0x61, 0x99, 0xbf,
                0xfc)

using HttpResponseOperation = IAsyncOperationWithProgress<IHttpResponseMessage*, HttpProgress>;
// The operation and its completion handler are separate interfaces, and each needs its own id. The
// platform finds the handler by the second one when it queries a delegate.
__CRT_UUID_DECL(HttpResponseOperation, 0x5d144364, 0x77d7, 0x5eca, 0x8b, 0x09, 0x93, 0x6a, 0x69, 0x44, 0x66,
                0x52)
__CRT_UUID_DECL(HttpResponseOperation::CompletedHandler, 0xbeadb572, 0xf9a3, 0x5e93, 0xb6, 0xca, 0xe3, 0x11,
                0xb6, 0x59, 0x33, 0xfc)

struct IHttpClient : IInspectable {
    PELORA_UNUSED_SLOT(DeleteAsync);
    PELORA_UNUSED_SLOT(GetAsync);
    PELORA_UNUSED_SLOT(GetWithOptionAsync);
    PELORA_UNUSED_SLOT(GetBufferAsync);
    PELORA_UNUSED_SLOT(GetInputStreamAsync);
    PELORA_UNUSED_SLOT(GetStringAsync);
    PELORA_UNUSED_SLOT(PostAsync);
    PELORA_UNUSED_SLOT(PutAsync);
    PELORA_UNUSED_SLOT(SendRequestAsync);
    // An answer such as 404 is still a successful operation: its status has to be checked on the
    // response. A failed operation means that no usable response came.
    virtual HRESULT SendRequestWithOptionAsync(IHttpRequestMessage* request, HttpCompletionOption option,
                                               HttpResponseOperation** operation) = 0;
    virtual HRESULT get_DefaultRequestHeaders(IHttpRequestHeaderCollection** value) = 0;
};
__CRT_UUID_DECL(IHttpClient, 0x7fda1151, 0x3574, 0x4880, 0xa8, 0xba, 0xe6, 0xb1, 0xe0, 0x06, 0x1f, 0x3d)
