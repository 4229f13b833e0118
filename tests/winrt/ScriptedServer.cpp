/*
 * Runs a small TCP server on a loopback port, with one background thread that takes connections
 * one after another. The constructor binds and listens before it starts that thread, so a client
 * can connect as soon as the object exists. The thread records the head of each request before it
 * answers, so a client that has its reply will find its own request in Requests(). The recorded
 * heads are shared between threads and guarded by the mutex.
 */
#include "tests/winrt/ScriptedServer.h"

#include <winsock2.h>

#include <stdexcept>

namespace Pelora::Testing {
namespace {

// Reads single bytes so as to stop right at the blank line. A connection that closes or fails
// early yields the part received so far.
std::string ReceiveHead(SOCKET connection) {
    std::string head;
    for (char next = 0; !head.ends_with("\r\n\r\n") && recv(connection, &next, 1, 0) == 1;) head += next;
    return head;
}

// The wait is limited to 10 ms, so that Serve gets to look at its stop token between connections.
bool IsConnectionWaiting(SOCKET listener) {
    WSAPOLLFD request{.fd = listener, .events = POLLRDNORM};
    return WSAPoll(&request, 1, 10) > 0;
}

}  // namespace

ScriptedServer::ScriptedServer(std::vector<std::string> replies) {
    WSADATA library;
    WSAStartup(MAKEWORD(2, 2), &library);
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{.sin_family = AF_INET};
    // The port stays zero, which lets the system pick a free one; getsockname then writes the
    // choice back into the address.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int size = sizeof(address);
    auto* name = reinterpret_cast<sockaddr*>(&address);
    if (bind(listener_, name, size) || listen(listener_, SOMAXCONN) || getsockname(listener_, name, &size)) {
        throw std::runtime_error("cannot listen on the loopback");
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::jthread([this, replies](const std::stop_token& stop) { Serve(replies, stop); });
}

ScriptedServer::~ScriptedServer() {
    // Assigning an empty thread requests the stop and joins, so Serve is done with the listener
    // before it is closed.
    thread_ = {};
    closesocket(listener_);
}

std::vector<std::string> ScriptedServer::Requests() {
    std::lock_guard hold(mutex_);
    return requests_;
}

void ScriptedServer::Serve(const std::vector<std::string>& replies, const std::stop_token& stop) {
    std::vector<SOCKET> waiting;
    for (auto reply = replies.begin(); !stop.stop_requested();) {
        if (!IsConnectionWaiting(listener_)) continue;
        const SOCKET connection = accept(listener_, nullptr, nullptr);
        const std::string head = ReceiveHead(connection);
        {
            std::lock_guard hold(mutex_);
            requests_.push_back(head);
        }
        if (reply == replies.end()) {
            waiting.push_back(connection);
        } else {
            send(connection, reply->data(), static_cast<int>(reply->size()), 0);
            closesocket(connection);
            ++reply;
        }
    }
    for (const SOCKET connection : waiting) closesocket(connection);
}

std::string MakeReply(int status, std::initializer_list<std::string> headers, const std::string& body) {
    std::string reply = "HTTP/1.1 " + std::to_string(status) + " Scripted\r\nConnection: close\r\n";
    for (const std::string& header : headers) {
        if (!header.empty()) reply += header + "\r\n";
    }
    return reply + "\r\n" + body;
}

}  // namespace Pelora::Testing
