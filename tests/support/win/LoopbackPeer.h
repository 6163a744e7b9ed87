#pragma once
// The far end of a TCP connection for socket tests, on 127.0.0.1 and on the test's own thread:
// a listener, the connection it accepts, and plain blocking sends and non-blocking reads on it.
// Waits for the code under test go through PumpUntil, which runs the thread's message loop (the
// socket's events are window messages) until a condition holds or a generous deadline passes.
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/win/Handles.h"

namespace glimra::test {

// Runs the message loop until done() holds; false when the deadline came first. With
// withTimers false, timer messages stay in the queue, so that a test can hand them out itself.
template <class Done>
bool PumpUntil(Done done, bool withTimers = true,
               std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    const DWORD wakeOn = withTimers ? QS_ALLINPUT : (QS_ALLINPUT & ~QS_TIMER);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        MsgWaitForMultipleObjectsEx(0, nullptr, 10, wakeOn, MWMO_INPUTAVAILABLE);
        MSG message;
        while (withTimers ? PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)
                          : (PeekMessageW(&message, nullptr, 0, WM_TIMER - 1, PM_REMOVE) ||
                             PeekMessageW(&message, nullptr, WM_TIMER + 1, 0xFFFF, PM_REMOVE))) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    return true;
}

inline sockaddr_in LoopbackAddress(std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    return address;
}

inline std::uint16_t BoundPort(SOCKET s) {
    sockaddr_in address{};
    int length = sizeof(address);
    getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
}

class TLoopbackListener {
public:
    TLoopbackListener() : socket_(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP)) {
        const sockaddr_in address = LoopbackAddress(0);
        bind(socket_.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address));
        listen(socket_.get(), SOMAXCONN);
        port_ = BoundPort(socket_.get());
    }

    std::uint16_t Port() const noexcept { return port_; }

    // The next connection, reading without blocking; none when nobody connected in time. The
    // system completes a connection without help from the client's thread, so this may wait
    // without pumping.
    TSocketHolder Accept() {
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(socket_.get(), &readable);
        timeval limit{20, 0};
        if (select(0, &readable, nullptr, nullptr, &limit) != 1)
            return {};
        TSocketHolder accepted(accept(socket_.get(), nullptr, nullptr));
        u_long nonBlocking = 1;
        if (accepted)
            ioctlsocket(accepted.get(), FIONBIO, &nonBlocking);
        return accepted;
    }

    // A port on 127.0.0.1 where nothing listens: bound, never listened on, closed.
    static std::uint16_t RefusingPort() {
        TWinsockStartup winsock;
        TSocketHolder s(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
        const sockaddr_in address = LoopbackAddress(0);
        bind(s.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address));
        return BoundPort(s.get());
    }

private:
    TWinsockStartup winsock_;
    TSocketHolder socket_;
    std::uint16_t port_ = 0;
};

// Sends every byte, waiting while the connection is full; false when the connection failed.
inline bool SendAll(SOCKET peer, std::string_view bytes) {
    while (!bytes.empty()) {
        const int sent = send(peer, bytes.data(), static_cast<int>(bytes.size()), 0);
        if (sent == SOCKET_ERROR) {
            if (WSAGetLastError() != WSAEWOULDBLOCK)
                return false;
            fd_set writable;
            FD_ZERO(&writable);
            FD_SET(peer, &writable);
            timeval limit{20, 0};
            if (select(0, nullptr, &writable, nullptr, &limit) != 1)
                return false;
            continue;
        }
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

struct TPeerRead {
    std::string bytes;
    bool ended = false; // the other side closed its sending direction
};

// What has arrived so far, without waiting.
inline TPeerRead ReadAvailable(SOCKET peer) {
    TPeerRead read;
    char block[16384];
    for (;;) {
        const int got = recv(peer, block, static_cast<int>(sizeof(block)), 0);
        if (got > 0) {
            read.bytes.append(block, static_cast<std::size_t>(got));
            continue;
        }
        read.ended = got == 0 || WSAGetLastError() != WSAEWOULDBLOCK;
        return read;
    }
}

// Closes with a reset instead of an orderly end, as a crashed peer does.
inline void ResetConnection(TSocketHolder& peer) {
    linger abort{1, 0};
    setsockopt(peer.get(), SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&abort),
               sizeof(abort));
    peer.reset();
}

} // namespace glimra::test
