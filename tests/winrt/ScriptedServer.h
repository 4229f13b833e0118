#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Pelora::Testing {

// A server on the loopback that misbehaves as told: the n-th connection gets the n-th reply, as it
// stands, and is closed. Connections beyond the last reply are kept waiting.
class ScriptedServer {
public:
    explicit ScriptedServer(std::vector<std::string> replies = {});
    ~ScriptedServer();

    int Port() const { return port_; }
    std::wstring Url() const { return L"http://127.0.0.1:" + std::to_wstring(port_) + L"/file"; }
    // The head of each request so far.
    std::vector<std::string> Requests();

private:
    void Serve(const std::vector<std::string>& replies, const std::stop_token& stop);

    uintptr_t listener_;
    int port_;
    std::mutex mutex_;
    std::vector<std::string> requests_;
    std::jthread thread_;
};

// The header lines are given without their line ends; empty ones are left out.
std::string MakeReply(int status, std::initializer_list<std::string> headers, const std::string& body = "");

}  // namespace Pelora::Testing
