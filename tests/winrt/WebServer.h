#pragma once

#include "tests/support/Files.h"

namespace Pelora::Testing {

class ScriptedServer;

// nginx on two free ports of the loopback, one of them over TLS, serving one folder under five prefixes:
//   /open/       to anybody
//   /untagged/   to anybody, without entity tags
//   /unranged/   to anybody, saying that it serves no ranges
//   /guarded/    with kCustomHeader, else 403
//   /keys/       with kToken as bearer token, else 401; /keys/endless, to anybody, begins an answer
//                and never ends it
// Over TLS it also relays requests to a scripted server on the loopback.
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
    // The certificate names both 127.0.0.1 and localhost: two hosts of one server.
    std::wstring SecureUrl(const std::string& path, const std::wstring& host = L"127.0.0.1") const;
    std::wstring Relay(const ScriptedServer& server) const;

    // A request is logged when it has ended, which may be after its last byte has arrived.
    std::vector<Request> Log() const;

private:
    bool Start();

    const std::string folder_ = TemporaryPath("nginx");
    int port_ = 0;
    int securePort_ = 0;
};

}  // namespace Pelora::Testing
