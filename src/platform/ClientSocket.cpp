#include "platform/ClientSocket.h"

#include <ws2tcpip.h>

#include <algorithm>

namespace glimra {

namespace {

constexpr UINT kSocketMessage = WM_APP + 0x53;
// Posted to itself after the peer's close, while what the peer sent before is being read.
constexpr UINT kRestAfterCloseMessage = WM_APP + 0x54;
constexpr long kSocketEvents = FD_CONNECT | FD_READ | FD_WRITE | FD_CLOSE;
// send takes an int count; large queues go out in pieces of this size.
constexpr std::size_t kMaxSendPiece = 1 << 20;
constexpr std::size_t kReadBlock = 16384;
// The sent front of the outgoing queue is cut off once it is this large.
constexpr std::size_t kCompactAfter = 64 * 1024;

std::string DottedText(const in_addr& address) {
    char text[INET_ADDRSTRLEN] = {};
    if (!inet_ntop(AF_INET, &address, text, sizeof text))
        return {};
    return text;
}

} // namespace

template <class F, class... Args> bool TClientSocket::Fire(const F& handler, Args... args) {
    if (!handler)
        return true;
    // The handler may destroy this object, and the handler with it.
    const F call = handler;
    const std::shared_ptr<bool> alive = alive_;
    call(args...);
    return *alive;
}

TClientSocket::TClientSocket() {
    TCreateParams params;
    params.className = L"TGlimraClientSocket";
    params.style = 0;
    // The parent argument of the window's creation: a message-only window, which no window
    // list, taskbar or broadcast ever sees.
    params.owner = HWND_MESSAGE;
    Create(params);
}

TClientSocket::~TClientSocket() {
    *alive_ = false;
    Close();
}

void TClientSocket::Open(const std::string& address, std::uint16_t port) {
    Close();
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(port);
    if (inet_pton(AF_INET, address.c_str(), &peer.sin_addr) != 1)
        throw TSocketError("Not a dotted IPv4 address: \"" + address + "\"", 0);
    if (!winsock_.Started())
        throw TSocketError("Winsock could not be started", WSASYSNOTREADY);
    TSocketHolder opened(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
    if (!opened)
        throw TSocketError("No socket could be created", WSAGetLastError());
    // Also makes the socket non-blocking.
    if (WSAAsyncSelect(opened.get(), Handle(), kSocketMessage, kSocketEvents) != 0)
        throw TSocketError("The socket's events could not be routed", WSAGetLastError());
    if (connect(opened.get(), reinterpret_cast<const sockaddr*>(&peer), sizeof(peer)) != 0) {
        const int error = WSAGetLastError();
        if (error != WSAEWOULDBLOCK)
            throw TSocketError("The connection to " + address + " could not be started", error);
    }
    remoteAddress_ = DottedText(peer.sin_addr);
    socket_ = std::move(opened);
}

void TClientSocket::Close() noexcept {
    socket_.reset();
    connected_ = false;
    peerClosed_ = false;
    remoteAddress_.clear();
    outgoing_.clear();
    outgoingSent_ = 0;
    // Events of the closed socket still queued are no events any more; dropping them also
    // keeps a later socket that gets the same handle value from seeing them.
    MSG stale;
    while (Handle() &&
           PeekMessageW(&stale, Handle(), kSocketMessage, kRestAfterCloseMessage, PM_REMOVE)) {
    }
}

void TClientSocket::SendBytes(std::string_view bytes) {
    if (!connected_ || bytes.empty())
        return;
    outgoing_.append(bytes);
    int error = 0;
    if (!Flush(error))
        Fail(error);
}

std::string TClientSocket::ReceiveAvailable(std::size_t most) {
    std::string chunk;
    if (!socket_)
        return chunk;
    most = std::min(most, kMaxChunk);
    char block[kReadBlock];
    while (chunk.size() < most) {
        const std::size_t want = std::min(sizeof(block), most - chunk.size());
        // 0 is the peer's close and an error is WSAEWOULDBLOCK once everything is read; any
        // other failure comes again as an event of its own.
        const int got = recv(socket_.get(), block, static_cast<int>(want), 0);
        if (got <= 0)
            break;
        chunk.append(block, static_cast<std::size_t>(got));
    }
    // The system reports no more reads once the peer has closed: the rest is offered from here.
    if (peerClosed_)
        PostMessageW(Handle(), kRestAfterCloseMessage, 0, 0);
    return chunk;
}

std::string TClientSocket::LocalAddress() const {
    sockaddr_in local{};
    int length = sizeof(local);
    if (!socket_ || getsockname(socket_.get(), reinterpret_cast<sockaddr*>(&local), &length) != 0 ||
        local.sin_family != AF_INET)
        return {};
    return DottedText(local.sin_addr);
}

std::string TClientSocket::RemoteAddress() const {
    return remoteAddress_;
}

LRESULT TClientSocket::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kRestAfterCloseMessage) {
        if (peerClosed_)
            OfferRestAfterClose();
        return 0;
    }
    if (message != kSocketMessage)
        return TWindow::HandleMessage(message, wParam, lParam);
    if (socket_ && static_cast<SOCKET>(wParam) == socket_.get())
        SocketEvent(WSAGETSELECTEVENT(lParam), WSAGETSELECTERROR(lParam));
    return 0;
}

void TClientSocket::SocketEvent(int event, int error) {
    switch (event) {
    case FD_CONNECT:
        ConnectFinished(error);
        break;
    case FD_READ:
        if (error != 0)
            Fail(error);
        else
            Readable();
        break;
    case FD_WRITE:
        if (error != 0)
            Fail(error);
        else
            Writable();
        break;
    case FD_CLOSE:
        PeerClosed(error);
        break;
    default:
        break;
    }
}

void TClientSocket::ConnectFinished(int error) {
    if (error != 0) {
        Fail(error);
        return;
    }
    connected_ = true;
    Fire(OnConnect);
}

void TClientSocket::Readable() {
    if (connected_)
        Fire(OnRead);
}

void TClientSocket::Writable() {
    int error = 0;
    if (connected_ && !Flush(error))
        Fail(error);
}

// A peer that sends its last words and closes: the words come first, read at the reader's pace.
void TClientSocket::PeerClosed(int error) {
    if (error != 0) {
        Fail(error);
        return;
    }
    connected_ = false;
    outgoing_.clear();
    outgoingSent_ = 0;
    peerClosed_ = true;
    OfferRestAfterClose();
}

void TClientSocket::OfferRestAfterClose() {
    if (BytesWaiting()) {
        // The reader's ReceiveAvailable posts the next offer; one that does not read now reads
        // later, and its read posts it then.
        Fire(OnRead);
        return;
    }
    Close();
    Fire(OnDisconnect);
}

void TClientSocket::Fail(int error) {
    Close();
    Fire(OnError, error);
}

bool TClientSocket::Flush(int& error) {
    while (outgoingSent_ < outgoing_.size()) {
        const std::size_t count = std::min(outgoing_.size() - outgoingSent_, kMaxSendPiece);
        const int sent =
            send(socket_.get(), outgoing_.data() + outgoingSent_, static_cast<int>(count), 0);
        if (sent == SOCKET_ERROR) {
            error = WSAGetLastError();
            // Full for now: the system sends FD_WRITE once it can take more.
            if (error == WSAEWOULDBLOCK)
                break;
            return false;
        }
        outgoingSent_ += static_cast<std::size_t>(sent);
    }
    if (outgoingSent_ == outgoing_.size()) {
        outgoing_.clear();
        outgoingSent_ = 0;
    } else if (outgoingSent_ >= kCompactAfter) {
        outgoing_.erase(0, outgoingSent_);
        outgoingSent_ = 0;
    }
    error = 0;
    return true;
}

bool TClientSocket::BytesWaiting() const {
    u_long count = 0;
    return socket_ && ioctlsocket(socket_.get(), FIONREAD, &count) == 0 && count > 0;
}

} // namespace glimra
