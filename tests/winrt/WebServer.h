#pragma once

#include "tests/support/Files.h"

namespace Pelora::Testing {

// nginx on a free port of the loopback, serving one folder under five prefixes:
//   /open/       to anybody
//   /untagged/   to anybody, without entity tags
//   /unranged/   to anybody, saying that it serves no ranges
//   /guarded/    with kCustomHeader, else 403
//   /keys/       with kToken as bearer token, else 401
class WebServer {
public:
    static constexpr wchar_t kCustomHeader[] = L"X-Custom: 1";
    static constexpr wchar_t kToken[] = L"secret";

    struct Request {
        std::string path;
        int status;
        // Empty when the request had no such header.
        std::string range;
        std::string custom;
        std::string authorization;
    };

    WebServer();
    ~WebServer();

    std::string PathOf(const std::string& name) const { return folder_ + "/files/" + name; }
    std::wstring Url(const std::string& path) const;

    // A request is logged when it has ended, which may be after its last byte has arrived.
    std::vector<Request> Log() const;

private:
    bool Start();

    const std::string folder_ = TemporaryPath("nginx");
    int port_ = 0;
};

}  // namespace Pelora::Testing
