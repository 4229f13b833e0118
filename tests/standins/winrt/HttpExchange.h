#pragma once

#include "platform/Win32.h"

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>

namespace Pelora::Testing::Runtime {

struct IgnoringCase {
    bool operator()(const std::wstring& first, const std::wstring& second) const {
        return _wcsicmp(first.c_str(), second.c_str()) < 0;
    }
};

using Headers = std::map<std::wstring, std::wstring, IgnoringCase>;

// One GET through WinHTTP. Everything blocks, and throws HResultError when it fails.
class HttpExchange {
public:
    // Returns when the response's headers have arrived.
    HttpExchange(const std::wstring& url, const Headers& requestHeaders);

    int Status() const { return status_; }
    const Headers& ResponseHeaders() const { return responseHeaders_; }

    // Fills the buffer, unless the body ends first. A body shorter than was announced is a failure.
    size_t Read(std::span<uint8_t> buffer);

private:
    struct Closer {
        void operator()(void* handle) const;
    };
    using Handle = std::unique_ptr<void, Closer>;

    void ParseResponseHeaders();

    Handle session_;
    Handle connection_;
    Handle request_;
    int status_ = 0;
    Headers responseHeaders_;
    int64_t unreadBytes_ = 0;
};

}  // namespace Pelora::Testing::Runtime
