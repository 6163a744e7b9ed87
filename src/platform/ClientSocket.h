#pragma once
// A non-blocking TCP client socket whose events arrive as callbacks on the thread that created
// it: connect, read, disconnect and error are window messages (WSAAsyncSelect) to a message-only
// window of its own, so they run from the thread's message loop and from every nested loop.
// IPv4 only, and no name lookup: the peer is a dotted address.
//
// Sending never blocks and never drops bytes: what the socket cannot take at once waits in an
// outgoing queue and goes out, in order, as soon as the system says the socket can take more.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "common/Errors.h"
#include "common/win/Handles.h"
#include "platform/Window.h"

namespace glimra {

// A socket that could not be created or could not start connecting, or an address that is no
// dotted IPv4 address. Code is the Winsock error number, 0 for a bad address.
class TSocketError : public TGlimraError {
public:
    TSocketError(const std::string& what, int code) : TGlimraError(what), code_(code) {}
    int Code() const noexcept { return code_; }

private:
    int code_;
};

class TClientSocket : private TWindow {
public:
    TClientSocket();
    // Closes the socket; nothing is reported.
    ~TClientSocket() override;

    // Closes any earlier connection and starts connecting to address:port; returns at once.
    // The outcome comes as OnConnect or OnError. Throws TSocketError when address is not a
    // dotted IPv4 address or the attempt cannot be started.
    void Open(const std::string& address, std::uint16_t port);
    // Closes the socket and drops unsent bytes; reports nothing. Harmless when already closed.
    void Close() noexcept;
    // True from Open until the socket is closed (by Close, or after a disconnect or an error).
    bool Active() const noexcept { return static_cast<bool>(socket_); }
    bool Connected() const noexcept { return connected_; }

    // Sends the bytes, or queues what the socket cannot take now. Bytes given while the socket
    // is not connected are dropped: a closed socket takes nothing and reports nothing. A send
    // that fails for good is reported through OnError, as the last thing this call does.
    void SendBytes(std::string_view bytes);
    // Bytes waiting in the outgoing queue.
    std::size_t QueuedBytes() const noexcept { return outgoing_.size() - outgoingSent_; }
    // The bytes that can be read now, at most the given count, as one chunk (empty when there
    // is none). What is left stays with the system, which keeps the peer from sending more
    // than it holds; it is offered again through OnRead once this has been called.
    std::string ReceiveAvailable(std::size_t most = kMaxChunk);
    // One read hands over at most this much; the system reports the rest as a new read, so a
    // peer that sends without pause cannot hold the message loop.
    static constexpr std::size_t kMaxChunk = 4 << 20;

    // Dotted text of this end and of the peer; empty when the socket cannot tell.
    std::string LocalAddress() const;
    std::string RemoteAddress() const;

    // Each handler may close or destroy the socket; nothing of it is touched afterwards.
    std::function<void()> OnConnect;
    // The peer closed the connection; the socket is already closed. Bytes that arrived before
    // the close have been read first: after the peer's close every ReceiveAvailable that leaves
    // bytes behind is followed by another OnRead, and the one that takes the last of them by
    // OnDisconnect. Nothing is sent after the peer's close.
    std::function<void()> OnDisconnect;
    // A failed connect, a connection reset or aborted, or a failed send, with the Winsock
    // error number; the socket is already closed.
    std::function<void(int code)> OnError;
    // Bytes are available; read them with ReceiveAvailable.
    std::function<void()> OnRead;

private:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void SocketEvent(int event, int error);
    void ConnectFinished(int error);
    void Readable();
    void Writable();
    void PeerClosed(int error);
    // After the peer's close: the reader hears of the bytes left, or of the end once none are.
    void OfferRestAfterClose();
    // Closes the socket, then reports the error.
    void Fail(int error);
    // Sends from the outgoing queue until it is empty or the socket is full; false with the
    // error when a send failed for good.
    bool Flush(int& error);
    bool BytesWaiting() const;
    // Runs a handler and says whether this object is still there afterwards.
    template <class F, class... Args> bool Fire(const F& handler, Args... args);

    TWinsockStartup winsock_;
    TSocketHolder socket_;
    bool connected_ = false;
    // The peer has closed, and bytes it sent before are still to be read.
    bool peerClosed_ = false;
    std::string remoteAddress_;
    std::string outgoing_;
    std::size_t outgoingSent_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace glimra
