#pragma once
// A small HTTP server on 127.0.0.1 for the download tests, run on threads of the test process.
// The first segment of the path picks how it answers (the rest names the file):
//   /ok/...        200 with Body()
//   /missing/...   404 with a small error page
//   /error/...     500 with a small error page
//   /truncated/... 200 announcing more than it sends, then closes
//   /stalled/...   200, headers and the first part, then silence until the server stops
//   /silent/...    reads the request and never answers until the server stops
//   /slow/...      200 with Body() in small pieces with short pauses between them
//   /endless/...   200 without a length, then bytes as fast as they are taken, for ever
//   /huge/...      the same, announcing 10^15 bytes
//   /drip/...      200 without a length, then one byte every 0.1 s, for ever
//   /steady/R/...  200 with Body(), at R bytes a second in pieces every 50 ms
//   /loop/...      302 to itself
//   /hop/N/...     302 to /hop/N-1/..., and /hop/0/... to /ok/...
//   /scheme/...    302 to a file: address
// Anything else gets 404. Every connection closes after one answer.
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
#include <winsock2.h>
#include <windows.h>

#include "common/win/Handles.h"

namespace glimra::test {

class TLoopbackHttpServer {
public:
    // body: what /ok and /slow send.
    explicit TLoopbackHttpServer(std::string body);
    ~TLoopbackHttpServer(); // stops: silent connections close, every thread ends
    TLoopbackHttpServer(const TLoopbackHttpServer&) = delete;
    TLoopbackHttpServer& operator=(const TLoopbackHttpServer&) = delete;

    // "http://127.0.0.1:<port>" + path.
    std::string Url(const std::string& path) const;
    const std::string& Body() const noexcept { return body_; }
    // How many requests reached the server.
    int Requests() const noexcept { return requests_.load(); }

    // What /truncated and /stalled announce and what they send before stopping.
    static constexpr size_t AnnouncedSize = 100000;
    static constexpr size_t SentSize = 1000;

    // A port on 127.0.0.1 where nothing listens.
    static unsigned short RefusingPort();

private:
    void AcceptLoop();
    void Serve(SOCKET client);
    bool SendAll(SOCKET client, const std::string& bytes);

    std::string body_;
    SOCKET listener_ = INVALID_SOCKET;
    unsigned short port_ = 0;
    TKernelHandle stop_;
    std::atomic<int> requests_{0};
    std::mutex mutex_;
    std::vector<std::thread> connections_;
    std::thread acceptor_;
};

} // namespace glimra::test
