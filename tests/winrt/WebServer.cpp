#include "tests/winrt/WebServer.h"

#include "tests/support/Shell.h"
#include "tests/winrt/ScriptedServer.h"

#include <fstream>
#include <stdexcept>

namespace Pelora::Testing {
namespace {

constexpr char kConfiguration[] = R"(
user root;
master_process off;
pid pid;
events {}
http {
    types { video/mp4 mp4; application/vnd.apple.mpegurl m3u8; }
    log_format fields escape=none '$uri|$status|$http_range|$http_x_custom|$http_authorization';
    access_log requests fields;
    sendfile on;
    server {
        include listen.conf;
        location /open/ { alias files/; }
        location /untagged/ { alias files/; etag off; }
        location /unranged/ { alias files/; max_ranges 0; add_header Accept-Ranges none; }
        location /guarded/ { alias files/; if ($http_x_custom != 1) { return 403; } }
        location /keys/ { alias files/; if ($http_authorization != "Bearer secret") { return 401; } }
    }
})";

}  // namespace

WebServer::WebServer() {
    CaptureShell("mkdir -p " + PathOf(""));
    std::ofstream(folder_ + "/nginx.conf", std::ios::binary) << kConfiguration;
    // Another test may take the port between the choice and the start.
    if (!Start() && !Start() && !Start()) throw std::runtime_error("nginx did not start");
}

WebServer::~WebServer() {
    RunShell("cd " + folder_ +
             " && timeout 30 sh -c 'until test -s pid; do sleep 0.01; done' && kill $(cat pid); rm -r " +
             folder_);
}

// nginx is listening by the time it leaves the foreground.
bool WebServer::Start() {
    port_ = ScriptedServer().Port();
    std::ofstream(folder_ + "/listen.conf") << "listen 127.0.0.1:" << port_ << ";";
    return RunShell("/usr/sbin/nginx -p " + folder_ +
                    " -c nginx.conf -e errors </dev/null >/dev/null 2>&1") == 0;
}

std::wstring WebServer::Url(const std::string& path) const {
    return L"http://127.0.0.1:" + std::to_wstring(port_) + std::wstring(path.begin(), path.end());
}

std::vector<WebServer::Request> WebServer::Log() const {
    std::ifstream file(folder_ + "/requests");
    std::vector<Request> requests;
    for (Request request; std::getline(file, request.path, '|'); requests.push_back(request)) {
        (file >> request.status).ignore();
        std::getline(file, request.range, '|');
        std::getline(file, request.custom, '|');
        std::getline(file, request.authorization);
    }
    return requests;
}

}  // namespace Pelora::Testing
