#pragma once

#include "tests/standins/winrt/HttpExchange.h"
#include "tests/support/Files.h"

#include <span>

namespace Pelora::Testing::Runtime {

// What the platform's client asks for unless a request names codings of its own.
inline constexpr wchar_t kDefaultAcceptEncoding[] = L"gzip, deflate";

// Whether the platform's client, as it does by default, hands out a body of that answer decoded.
bool IsGzipCoded(const Headers& responseHeaders);

// The bytes that a gzip stream holds. Only stored blocks are inflated, which is what the tests' servers
// send: any other block, and a damaged stream, throws, so that no test passes on bytes never decoded.
Bytes DecodeGzip(std::span<const uint8_t> coded);

// A gzip stream of those bytes in stored blocks, for a test's server to send.
Bytes EncodeGzip(std::span<const uint8_t> bytes);

}  // namespace Pelora::Testing::Runtime
