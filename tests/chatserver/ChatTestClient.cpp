/*
 * Drives one TCP connection to the chat server for the tests. Send writes whole frames or raw
 * bytes; ReadSome appends whatever arrives to buffer_, from which NextPayload cuts frames. Lines
 * and AskCount pick the replies they want from that stream and discard other payloads on the way,
 * so the order of calls decides what a test can still see. Once closed_ is set nothing more is
 * read, though frames already buffered can still be taken.
 */
#include "ChatTestClient.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

#include "chat/ChatCommands.h"
#include "chat/ChatFrame.h"

namespace glimra::test {

// Argument counts and lengths are not checked here, so tests can build requests the server must
// ignore.
std::string ClientFrame(std::string_view command, const std::vector<std::string_view>& args) {
    std::vector<std::string_view> fields{command};
    fields.insert(fields.end(), args.begin(), args.end());
    return BuildFrame(BuildCommandPayload("127.0.0.1", "glimr", JoinFields(fields)));
}

TChatTestClient::TChatTestClient(std::uint16_t port, int receiveBuffer, const std::string& source) {
    socket_ = ::socket(AF_INET, SOCK_STREAM, 0);
    if (socket_ < 0)
        throw std::runtime_error("socket failed");
    // Set before connect, because TCP settles its window scaling in the handshake.
    if (receiveBuffer > 0)
        ::setsockopt(socket_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    // A recv with nothing to read gives up after 20 ms, so the waiting loops get to check their
    // deadlines.
    timeval slice{0, 20000};
    ::setsockopt(socket_, SOL_SOCKET, SO_RCVTIMEO, &slice, sizeof slice);
    int one = 1;
    ::setsockopt(socket_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // The port stays 0 and the system picks one; only the source address is fixed.
    if (!source.empty()) {
        sockaddr_in local{};
        local.sin_family = AF_INET;
        ::inet_pton(AF_INET, source.c_str(), &local.sin_addr);
        // A constructor that throws gets no destructor call, so the socket is closed by hand, here
        // and after a failed connect.
        if (::bind(socket_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
            ::close(socket_);
            throw std::runtime_error("bind to " + source + " failed");
        }
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(socket_);
        throw std::runtime_error("connect failed");
    }
}

TChatTestClient::~TChatTestClient() {
    Close();
}

void TChatTestClient::Close() {
    if (socket_ >= 0)
        ::close(socket_);
    // Keeps a second Close, such as the destructor's, from closing a descriptor number that may
    // have been reused.
    socket_ = -1;
    closed_ = true;
}

bool TChatTestClient::Send(std::string_view bytes) {
    while (!bytes.empty()) {
        // May take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a closed peer into
        // an error return instead of a SIGPIPE that would end the test process.
        const ssize_t sent = ::send(socket_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

bool TChatTestClient::SendLine(std::string_view line, std::string_view colour) {
    return Send(ClientFrame(kRequestPublicMessage, {line, colour}));
}

// True means the connection is still open, not that bytes came: a time-out also returns true.
bool TChatTestClient::ReadSome() {
    if (closed_)
        return false;
    char chunk[16384];
    const ssize_t got = ::recv(socket_, chunk, sizeof chunk, 0);
    if (got > 0) {
        buffer_.append(chunk, static_cast<std::size_t>(got));
        return true;
    }
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        return true;
    closed_ = true;
    return false;
}

std::optional<std::vector<std::string>> TChatTestClient::NextPayload(TDeadline deadline) {
    for (;;) {
        std::size_t length = 0;
        if (ParseHeader(buffer_, length) && buffer_.size() >= kFrameHeaderSize + length) {
            std::vector<std::string> fields = SplitFields(
                std::string_view(buffer_).substr(kFrameHeaderSize, length), kFieldSeparator);
            buffer_.erase(0, kFrameHeaderSize + length);
            return fields;
        }
        // A full header that does not parse cannot be mended by more bytes.
        if (!buffer_.empty() && buffer_.size() >= kFrameHeaderSize && !ParseHeader(buffer_, length))
            throw std::runtime_error("the server sent a broken frame");
        if (std::chrono::steady_clock::now() > deadline || !ReadSome())
            return std::nullopt;
    }
}

std::vector<std::string> TChatTestClient::Lines(std::size_t count, TDeadline deadline) {
    std::vector<std::string> lines;
    while (lines.size() < count) {
        const auto fields = NextPayload(deadline);
        if (!fields)
            break;
        if (fields->size() == 8 && (*fields)[5] == kReplyPublicMessage)
            lines.push_back((*fields)[6]);
    }
    return lines;
}

std::optional<std::uint64_t> TChatTestClient::AskCount(TDeadline deadline) {
    if (!Send(ClientFrame(kRequestChatInfo, {})))
        return std::nullopt;
    while (const auto fields = NextPayload(deadline)) {
        if (fields->size() == 7 && (*fields)[5] == kReplyChatInfo)
            return std::stoull((*fields)[6]);
    }
    return std::nullopt;
}

std::optional<std::uint64_t> TChatTestClient::WaitForCount(std::uint64_t expected,
                                                           TDeadline deadline) {
    std::optional<std::uint64_t> last;
    while (std::chrono::steady_clock::now() < deadline) {
        last = AskCount(deadline);
        if (last == expected)
            break;
    }
    // On a time-out this is the last answer, so a failed check shows the actual count.
    return last;
}

// Leaves the buffer untouched, so the frames can still be read afterwards.
bool TChatTestClient::WaitForText(std::string_view text, TDeadline deadline) {
    while (buffer_.find(text) == std::string::npos) {
        if (std::chrono::steady_clock::now() > deadline || !ReadSome())
            return false;
    }
    return true;
}

bool TChatTestClient::WaitClosed(TDeadline deadline) {
    while (std::chrono::steady_clock::now() < deadline) {
        // Unread frames are thrown away while waiting for the end.
        buffer_.clear();
        if (!ReadSome())
            return true;
    }
    return false;
}

} // namespace glimra::test
