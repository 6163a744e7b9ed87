/*
 * Answers HTTP requests over plain Winsock sockets in ways the client tests choose through the
 * path. One thread accepts connections and gives each its own thread, which reads the request's
 * head, picks the answer from the first path segment, sends it and closes the socket. The event
 * stop_ is shared by the answers that wait or repeat. The destructor sets it, closes the listener,
 * and joins the accepting thread before the connection threads.
 */
#include "LoopbackHttpServer.h"

#include <cstdlib>

#include <ws2tcpip.h>

#include <stdexcept>

namespace glimra::test {
namespace {

struct TWinsock {
    TWinsock() {
        WSADATA data;
        if (WSAStartup(MAKEWORD(2, 2), &data) != 0)
            throw std::runtime_error("WSAStartup failed");
    }
    ~TWinsock() { WSACleanup(); }
};

void EnsureWinsock() {
    // The static is built on the first call, even if threads race for it, and destroyed at program
    // exit. If its constructor throws, the next call tries again.
    static TWinsock winsock;
}

// Binds to port 0, so the system picks a free port, which getsockname then reads back into port.
// The caller owns the returned socket; on failure it is closed here before the throw.
SOCKET BindLoopback(unsigned short& port) {
    EnsureWinsock();
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET)
        throw std::runtime_error("socket failed");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    int length = sizeof(address);
    if (bind(s, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        closesocket(s);
        throw std::runtime_error("bind failed");
    }
    port = ntohs(address.sin_port);
    return s;
}

// The length is only what gets announced, so a caller may send fewer bytes on purpose. The text
// ends with the blank line, and the body can be appended directly.
std::string Head(int status, const char* reason, size_t length) {
    return "HTTP/1.1 " + std::to_string(status) + " " + reason +
           "\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
           std::to_string(length) + "\r\nConnection: close\r\n\r\n";
}

std::string Page(int status, const char* reason) {
    const std::string page = "<html><body>" + std::to_string(status) + "</body></html>";
    return Head(status, reason, page.size()) + page;
}

// The path of "GET /path HTTP/1.1".
std::string RequestPath(const std::string& request) {
    const size_t start = request.find(' ');
    if (start == std::string::npos)
        return {};
    const size_t end = request.find(' ', start + 1);
    // For "GET /ok/x HTTP/1.1" the spaces are at 3 and 9, so 9 - 3 - 1 = 5 characters are taken:
    // "/ok/x". Without a second space, the npos count takes the rest.
    return request.substr(start + 1, end == std::string::npos ? end : end - start - 1);
}

std::string Mode(const std::string& path) {
    // The search starts after the leading slash: in "/ok/x" it finds index 3, and the 2 characters
    // from index 1 are "ok".
    const size_t end = path.find('/', 1);
    return path.substr(1, end == std::string::npos ? end : end - 1);
}

} // namespace

// The event is manual-reset: once set it stays set, so one SetEvent releases every connection
// thread, including those that start waiting later.
TLoopbackHttpServer::TLoopbackHttpServer(std::string body)
    : body_(std::move(body)), stop_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
    listener_ = BindLoopback(port_);
    if (listen(listener_, SOMAXCONN) != 0) {
        closesocket(listener_);
        throw std::runtime_error("listen failed");
    }
    // Started last, because the loop uses the listener at once.
    acceptor_ = std::thread([this] { AcceptLoop(); });
}

TLoopbackHttpServer::~TLoopbackHttpServer() {
    // Set before the joins: silent and stalled answers wait on it without a time limit, and
    // joining them first would never return.
    SetEvent(stop_.get());
    closesocket(listener_); // wakes accept
    // With the accepting thread gone, connections_ can no longer grow while it is walked. Serve
    // never takes mutex_, so holding the lock during the joins blocks no connection.
    acceptor_.join();
    std::lock_guard lock(mutex_);
    for (std::thread& connection : connections_)
        connection.join();
}

std::string TLoopbackHttpServer::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

unsigned short TLoopbackHttpServer::RefusingPort() {
    unsigned short port = 0;
    closesocket(BindLoopback(port)); // bound, never listened on, closed: refused from now on
    return port;
}

void TLoopbackHttpServer::AcceptLoop() {
    for (;;) {
        SOCKET client = accept(listener_, nullptr, nullptr);
        // Reached when the destructor closes the listener, which makes accept fail.
        if (client == INVALID_SOCKET)
            return;
        std::lock_guard lock(mutex_);
        // A finished thread stays in the vector, still joinable, until the destructor joins it.
        connections_.emplace_back([this, client] { Serve(client); });
    }
}

bool TLoopbackHttpServer::SendAll(SOCKET client, const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        // send may take only part of the bytes, so the loop goes on from where it stopped. A false
        // result tells the repeating answers that the client has gone.
        const int n = send(client, bytes.data() + sent, static_cast<int>(bytes.size() - sent), 0);
        if (n <= 0)
            return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

void TLoopbackHttpServer::Serve(SOCKET client) {
    std::string request;
    char chunk[4096];
    // Reads up to the blank line that ends the headers, which may arrive split over several
    // chunks. If the client closes early, whatever came is used.
    while (request.find("\r\n\r\n") == std::string::npos) {
        const int n = recv(client, chunk, sizeof(chunk), 0);
        if (n <= 0)
            break;
        request.append(chunk, static_cast<size_t>(n));
    }
    // Counted before anything is sent, so a client that has its answer already finds its request
    // in the count. Each redirect followed counts as a request of its own.
    ++requests_;
    const std::string mode = Mode(RequestPath(request));
    if (mode == "ok") {
        SendAll(client, Head(200, "OK", body_.size()) + body_);
    } else if (mode == "error") {
        SendAll(client, Page(500, "Internal Server Error"));
    } else if (mode == "truncated" || mode == "stalled") {
        // Announces 100000 bytes and sends 1000. The truncated answer then goes on to the close
        // below, while the stalled one keeps its connection open until the server stops.
        SendAll(client, Head(200, "OK", AnnouncedSize) + std::string(SentSize, 'x'));
        if (mode == "stalled")
            WaitForSingleObject(stop_.get(), INFINITE);
    } else if (mode == "silent") {
        WaitForSingleObject(stop_.get(), INFINITE);
    } else if (mode == "slow") {
        constexpr size_t Pieces = 16;
        // The + 1 keeps a short body from giving a piece of 0, with which the loop would never
        // advance: "abc" gives 3 / 16 + 1 = 1, so three pieces.
        const size_t piece = body_.size() / Pieces + 1;
        bool ok = SendAll(client, Head(200, "OK", body_.size()));
        for (size_t at = 0; ok && at < body_.size(); at += piece) {
            // The pause gives the client a moment to report each piece on its own.
            if (WaitForSingleObject(stop_.get(), 15) == WAIT_OBJECT_0)
                break;
            ok = SendAll(client, body_.substr(at, piece));
        }
    } else if (mode == "endless" || mode == "huge") {
        // No length (or one far beyond anything sent), then bytes until the client goes.
        std::string head = "HTTP/1.1 200 OK\r\nConnection: close\r\n";
        if (mode == "huge")
            head += "Content-Length: 1000000000000000\r\n";
        bool ok = SendAll(client, head + "\r\n");
        const std::string piece(64 * 1024, 'e');
        // A wait of 0 ms only looks at the event, so nothing slows the sending but the client's
        // own reading.
        while (ok && WaitForSingleObject(stop_.get(), 0) != WAIT_OBJECT_0)
            ok = SendAll(client, piece);
    } else if (mode == "drip") {
        bool ok = SendAll(client, "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n");
        // Here the wait is both the pause between bytes and the check for the stop.
        while (ok && WaitForSingleObject(stop_.get(), 100) != WAIT_OBJECT_0)
            ok = SendAll(client, "d");
    } else if (mode == "steady") {
        const std::string path = RequestPath(request);
        // "/steady/" is 8 characters long, so the number starts there; strtoul stops at the slash
        // after it.
        const size_t rate = std::strtoul(path.c_str() + 8, nullptr, 10);
        // A piece goes out every 50 ms, 20 a second: a rate of 2000 gives pieces of 101 bytes. The
        // + 1 keeps the step above 0.
        const size_t piece = rate / 20 + 1;
        bool ok = SendAll(client, Head(200, "OK", body_.size()));
        for (size_t at = 0; ok && at < body_.size(); at += piece) {
            if (WaitForSingleObject(stop_.get(), 50) == WAIT_OBJECT_0)
                break;
            ok = SendAll(client, body_.substr(at, piece));
        }
    } else if (mode == "loop") {
        const std::string path = RequestPath(request);
        SendAll(client, "HTTP/1.1 302 Found\r\nLocation: " + path +
                            "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    } else if (mode == "hop") {
        // /hop/N/... redirects to /hop/N-1/..., and /hop/0/... to /ok/...
        const std::string path = RequestPath(request);
        // "/hop/" is 5 characters long, so the number starts at 5. For "/hop/5/x" the slash is at
        // 6, left is 5, rest is "/x" and the next address is "/hop/4/x". Since /hop/0 redirects
        // too, a start at N makes N + 1 redirects.
        const size_t at = path.find('/', 5);
        const int left = std::atoi(path.substr(5, at - 5).c_str());
        const std::string rest = path.substr(at);
        const std::string next =
            left > 0 ? "/hop/" + std::to_string(left - 1) + rest : "/ok" + rest;
        SendAll(client, "HTTP/1.1 302 Found\r\nLocation: " + next +
                            "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    } else if (mode == "scheme") {
        SendAll(client, "HTTP/1.1 302 Found\r\nLocation: file:///C:/windows/win.ini"
                        "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    } else {
        SendAll(client, Page(404, "Not Found"));
    }
    // Closing the sending side first lets the client see the end of the answer after the bytes
    // already queued.
    shutdown(client, SD_SEND);
    closesocket(client);
}

} // namespace glimra::test
