/*
 * Runs a real nginx in a folder of its own, with one plain and one TLS port on the loopback, and
 * reads its access log back as a list of requests. The constructor writes the configuration and
 * the certificate first, because nginx loads both at startup, and then tries up to three pairs of
 * ports. Requests under /relay/ are passed on to a ScriptedServer, which puts scripted replies
 * behind TLS.
 */
#include "tests/winrt/WebServer.h"

#include "tests/support/Shell.h"
#include "tests/winrt/ScriptedServer.h"
#include "tests/winrt/TestCertificate.h"

#include <fstream>
#include <stdexcept>

namespace Pelora::Testing {
namespace {

// Relative names are resolved against the folder given with -p. The locations serve the same files
// under different conditions: without entity tags, without ranges, or only with a certain header.
// The endless key sends its 16 bytes and then keeps the response open for an hour. The order of
// the fields in the log format must match the order in which Log reads them.
constexpr char kConfiguration[] = R"(
load_module /usr/lib/nginx/modules/ngx_http_echo_module.so;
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
        ssl_certificate cert.pem;
        ssl_certificate_key key.pem;
        location /open/ { alias files/; }
        location /untagged/ { alias files/; etag off; }
        location /unranged/ { alias files/; max_ranges 0; add_header Accept-Ranges none; }
        location /guarded/ { alias files/; if ($http_x_custom != 1) { return 403; } }
        location /keys/ { alias files/; if ($http_authorization != "Bearer secret") { return 401; } }
        location = /keys/endless { echo -n 0123456789abcdef; echo_flush; echo_sleep 3600; }
        location ~ ^/relay/(\d+)/(.*)$ { proxy_pass http://127.0.0.1:$1/$2; proxy_buffering off; }
    }
})";

}  // namespace

WebServer::WebServer() {
    CaptureShell("mkdir -p " + PathOf(""));
    std::ofstream(folder_ + "/nginx.conf", std::ios::binary) << kConfiguration;
    WriteTestCertificate(folder_);
    // Another test may take the port between the choice and the start.
    if (!Start() && !Start() && !Start()) throw std::runtime_error("nginx did not start");
}

WebServer::~WebServer() {
    // The pid file may still be empty when a test ends early, so this waits for it for up to 30
    // seconds. The folder is removed even if the wait or the kill fails.
    RunShell("cd " + folder_ +
             " && timeout 30 sh -c 'until test -s pid; do sleep 0.01; done' && kill $(cat pid); rm -r " +
             folder_);
}

// nginx is listening by the time it leaves the foreground.
bool WebServer::Start() {
    // The temporary server finds a free port and gives it up at the end of the statement, so that
    // nginx can bind it.
    port_ = ScriptedServer().Port();
    securePort_ = ScriptedServer().Port();
    std::ofstream(folder_ + "/listen.conf")
        << "listen 127.0.0.1:" << port_ << "; listen 127.0.0.1:" << securePort_ << " ssl;";
    return RunShell("/usr/sbin/nginx -p " + folder_ +
                    " -c nginx.conf -e errors </dev/null >/dev/null 2>&1") == 0;
}

// Widens the path character by character, which is right for ASCII only.
std::wstring WebServer::Url(const std::string& path) const {
    return L"http://127.0.0.1:" + std::to_wstring(port_) + std::wstring(path.begin(), path.end());
}

std::wstring WebServer::SecureUrl(const std::string& path, const std::wstring& host) const {
    return L"https://" + host + L":" + std::to_wstring(securePort_) + std::wstring(path.begin(), path.end());
}

// With a server on port 5000 the path is /relay/5000/file, which nginx fetches as /file from that
// port over plain HTTP.
std::wstring WebServer::Relay(const ScriptedServer& server) const {
    return SecureUrl("/relay/" + std::to_string(server.Port()) + "/file");
}

std::vector<WebServer::Request> WebServer::Log() const {
    std::ifstream file(folder_ + "/requests");
    std::vector<Request> requests;
    // The loop ends when no further path can be read. From "/open/a.mp4|206|bytes=0-||" it takes
    // the path, then the number 206, drops the bar that the number leaves behind, and reads the
    // range; the last two fields are empty.
    for (Request request; std::getline(file, request.path, '|'); requests.push_back(request)) {
        (file >> request.status).ignore();
        std::getline(file, request.range, '|');
        std::getline(file, request.custom, '|');
        std::getline(file, request.authorization);
    }
    return requests;
}

}  // namespace Pelora::Testing
