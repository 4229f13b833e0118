/*
 * Performs one blocking GET through WinHTTP. The constructor does everything up to the response's
 * headers: it splits the address, opens session, connection and request, sets the options, sends,
 * and parses the status and headers. Read then draws the body from the open request and counts
 * down the announced length in unreadBytes_. Checked turns each failed call into an exception, and
 * the handles opened so far are closed as it unwinds.
 */
#include "tests/standins/winrt/HttpExchange.h"

#include "platform/Com.h"

#include <winhttp.h>

#include <sstream>

namespace Pelora::Testing::Runtime {
namespace {

template <class Result>
Result Checked(Result result) {
    // Falls back to E_FAIL when no error code is set, since converting 0 would give S_OK and throw
    // a success.
    if (!result) throw HResultError{GetLastError() ? HRESULT_FROM_WIN32(GetLastError()) : E_FAIL};
    return result;
}

}  // namespace

// The handles are declared as session, connection, request, and so are closed in the reverse
// order, children before parents.
void HttpExchange::Closer::operator()(void* handle) const {
    WinHttpCloseHandle(handle);
}

HttpExchange::HttpExchange(const std::wstring& url, const Headers& requestHeaders) {
    URL_COMPONENTS parts{
        .dwStructSize = sizeof(parts), .dwHostNameLength = MAXDWORD, .dwUrlPathLength = MAXDWORD};
    Checked(WinHttpCrackUrl(url.c_str(), 0, 0, &parts));
    const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
    session_.reset(Checked(WinHttpOpen(nullptr, WINHTTP_ACCESS_TYPE_NO_PROXY, nullptr, nullptr, 0)));
    // Zero means no time limit, so a server may hold back its answer for as long as a test needs.
    Checked(WinHttpSetTimeouts(session_.get(), 0, 0, 0, 0));
    connection_.reset(Checked(WinHttpConnect(session_.get(), host.c_str(), parts.nPort, 0)));
    const bool isSecure = parts.nScheme == INTERNET_SCHEME_HTTPS;
    request_.reset(Checked(WinHttpOpenRequest(connection_.get(), L"GET", parts.lpszUrlPath, nullptr, nullptr,
                                              nullptr, isSecure ? WINHTTP_FLAG_SECURE : 0)));
    if (isSecure) {
        // The tests' servers have certificates of their own making, which no authority signed.
        DWORD trustAnyCertificate = SECURITY_FLAG_IGNORE_UNKNOWN_CA | SECURITY_FLAG_IGNORE_CERT_CN_INVALID |
                                    SECURITY_FLAG_IGNORE_CERT_DATE_INVALID;
        Checked(WinHttpSetOption(request_.get(), WINHTTP_OPTION_SECURITY_FLAGS, &trustAnyCertificate,
                                 sizeof(trustAnyCertificate)));
    }
    // Wine shares kept connections between sessions, and a test's servers come and go.
    DWORD disabled = WINHTTP_DISABLE_KEEP_ALIVE;
    // Options like this one must be set before the request is sent to have an effect on it.
    Checked(WinHttpSetOption(request_.get(), WINHTTP_OPTION_DISABLE_FEATURE, &disabled, sizeof(disabled)));

    std::wstring lines;
    for (const auto& [name, value] : requestHeaders) lines += name + L": " + value + L"\r\n";
    Checked(WinHttpSendRequest(request_.get(), lines.empty() ? nullptr : lines.c_str(), lines.size(), nullptr,
                               0, 0, 0));
    Checked(WinHttpReceiveResponse(request_.get(), nullptr));
    ParseResponseHeaders();
}

void HttpExchange::ParseResponseHeaders() {
    wchar_t text[4096];
    DWORD size = sizeof(text);
    Checked(
        WinHttpQueryHeaders(request_.get(), WINHTTP_QUERY_RAW_HEADERS_CRLF, nullptr, text, &size, nullptr));
    std::wistringstream lines(text);
    std::wstring name, value;
    // From "HTTP/1.1 200 OK", name takes the version, status_ the 200, and the rest of the line is
    // thrown away.
    std::getline(lines >> name >> status_, value);
    // Skipping white space drops the line feed left by the line before and the blank after the
    // colon. Of headers with the same name, the last one stays.
    while (std::getline(lines >> std::ws, name, L':') && std::getline(lines >> std::ws, value, L'\r'))
        responseHeaders_[name] = value;
    if (responseHeaders_.contains(L"Content-Length"))
        unreadBytes_ = _wtoi64(responseHeaders_[L"Content-Length"].c_str());
}

size_t HttpExchange::Read(std::span<uint8_t> buffer) {
    size_t filled = 0;
    // WinHTTP may deliver less than was asked for, so this repeats until the buffer is full or a
    // count of 0 marks the end.
    while (filled < buffer.size()) {
        DWORD count = 0;
        Checked(WinHttpReadData(request_.get(), &buffer[filled], buffer.size() - filled, &count));
        // With 100 bytes announced and 60 received, 40 are left and the end comes too early.
        // Without a Content-Length the counter starts at 0 and goes negative, so such a body may
        // end anywhere.
        if (count == 0 && unreadBytes_ > 0)
            throw HResultError{HRESULT_FROM_WIN32(ERROR_WINHTTP_CONNECTION_ERROR)};
        if (count == 0) break;
        filled += count;
        unreadBytes_ -= count;
    }
    return filled;
}

}  // namespace Pelora::Testing::Runtime
