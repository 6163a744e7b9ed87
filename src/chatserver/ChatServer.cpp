#include "chatserver/ChatServer.h"

#include <chrono>
#include <utility>

#include "chat/ChatCommands.h"
#include "chat/ChatFrame.h"
#include "chat/PacketManager.h"
#include "chatserver/TokenBucket.h"

namespace glimra {
namespace {

using asio::ip::tcp;

std::string AddressText(const asio::ip::address& address) {
    if (address.is_v6() && address.to_v6().is_v4_mapped())
        return asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6()).to_string();
    return address.to_string();
}

std::string EndpointText(const tcp::endpoint& endpoint) {
    return AddressText(endpoint.address()) + ":" + std::to_string(endpoint.port());
}

} // namespace

// One connected client: its reassembly, its limits and its send queue.
class TChatSession : public std::enable_shared_from_this<TChatSession> {
public:
    using TSharedFrame = std::shared_ptr<const std::string>;

    TChatSession(TChatServer& server, tcp::socket socket, std::string peer,
                 std::string localAddress)
        : server_(server), socket_(std::move(socket)), peer_(std::move(peer)),
          localAddress_(std::move(localAddress)),
          packets_([this](std::string_view payload) { OnPayload(payload); }),
          lines_(server.options_.limits.linesPerSecond, server.options_.limits.lineBurst, Now()),
          queries_(server.options_.limits.linesPerSecond, server.options_.limits.lineBurst, Now()),
          // Refused lines drain this one; see OnLine.
          strikes_(server.options_.limits.linesPerSecond, 5 * server.options_.limits.lineBurst,
                   Now()) {}

    const std::string& Peer() const noexcept { return peer_; }
    const std::string& LocalAddress() const noexcept { return localAddress_; }
    bool Closed() const noexcept { return closed_; }

    void Start() {
        asio::error_code ignored;
        socket_.non_blocking(true, ignored);
        socket_.set_option(tcp::no_delay(true), ignored);
        WaitForInput();
    }

    // False when the frame does not fit in the client's queue.
    bool Queue(const TSharedFrame& frame) {
        if (closed_)
            return true;
        if (queuedBytes_ + frame->size() > server_.options_.limits.maxQueuedBytes)
            return false;
        queuedBytes_ += frame->size();
        pending_.push_back(frame);
        WriteMore();
        return true;
    }

    // Ends the connection; what is still queued is not sent.
    void Close() {
        if (closed_)
            return;
        closed_ = true;
        packets_.Stop();
        asio::error_code ignored;
        socket_.shutdown(tcp::socket::shutdown_both, ignored);
        socket_.close(ignored);
        pending_.clear();
        pending_.shrink_to_fit();
    }

private:
    static TTokenBucket::TClock::time_point Now() { return TTokenBucket::TClock::now(); }

    void WaitForInput() {
        socket_.async_wait(tcp::socket::wait_read,
                           [self = shared_from_this()](const asio::error_code& error) {
                               self->OnReadable(error);
                           });
    }

    void OnReadable(const asio::error_code& error) {
        if (closed_)
            return;
        if (error) {
            server_.Remove(*this, {});
            return;
        }
        asio::error_code readError;
        const std::size_t count = socket_.read_some(asio::buffer(server_.readBuffer_), readError);
        if (readError == asio::error::would_block || readError == asio::error::try_again) {
            WaitForInput();
            return;
        }
        if (readError) {
            // The client closed the connection (end of file) or it broke.
            server_.Remove(*this, {});
            return;
        }
        packets_.Feed({}, std::string_view(server_.readBuffer_.data(), count));
        if (closed_)
            return;
        if (packets_.SkippedBytes() > server_.options_.limits.maxSkippedBytes) {
            server_.Remove(*this, "sent bytes that are no frames");
            return;
        }
        if (packets_.PendingBytes({}) > server_.options_.limits.maxFrameBytes) {
            server_.Remove(*this, "frame too large");
            return;
        }
        WaitForInput();
    }

    void OnPayload(std::string_view payload) {
        const std::optional<TChatCommand> command = ReadChatCommand(payload);
        if (!command)
            return;
        const std::vector<std::string>& arguments = command->arguments;
        if (command->name == kRequestPublicMessage && arguments.size() == 2)
            OnLine(arguments[0], arguments[1]);
        else if (command->name == kRequestChatInfo && arguments.empty())
            OnQuery();
    }

    // A line over the size limits or over the rate is dropped, the client kept: an honest
    // client pasting a long text loses a few lines. Each line refused for the rate takes a
    // strike; strikes come back at the allowed rate, so a client may go on sending up to twice
    // the rate and merely lose the excess, but one that floods far above it runs out of strikes
    // within seconds and is dropped.
    void OnLine(std::string_view line, std::string_view colour) {
        const TClientLimits& limits = server_.options_.limits;
        if (line.size() > limits.maxLineBytes || colour.size() > limits.maxColourBytes)
            return;
        const auto now = Now();
        if (!lines_.TryTake(now)) {
            if (!strikes_.TryTake(now))
                server_.Remove(*this, "flooding");
            return;
        }
        server_.bridge_.Publish(line, colour);
    }

    // Queries over the rate are ignored: with Redis each one costs a round trip there.
    void OnQuery() {
        if (!queries_.TryTake(Now()))
            return;
        server_.bridge_.QueryUsers([weak = weak_from_this()](std::uint64_t users) {
            const auto self = weak.lock();
            if (!self || self->closed_)
                return;
            const std::string data = JoinFields({kReplyChatInfo, std::to_string(users)});
            const auto frame = std::make_shared<const std::string>(BuildFrame(
                BuildCommandPayload(self->localAddress_, self->server_.options_.token, data)));
            if (!self->Queue(frame))
                self->server_.Remove(*self, "send queue full");
        });
    }

    // One write in flight: everything queued meanwhile goes out together in the next one.
    void WriteMore() {
        if (writing_ || closed_ || pending_.empty())
            return;
        writing_ = true;
        inFlight_.swap(pending_);
        buffers_.clear();
        for (const TSharedFrame& frame : inFlight_)
            buffers_.push_back(asio::buffer(*frame));
        asio::async_write(socket_, buffers_,
                          [self = shared_from_this()](const asio::error_code& error, std::size_t) {
                              self->OnWritten(error);
                          });
    }

    void OnWritten(const asio::error_code& error) {
        writing_ = false;
        if (closed_)
            return;
        if (error) {
            server_.Remove(*this, {});
            return;
        }
        for (const TSharedFrame& frame : inFlight_)
            queuedBytes_ -= frame->size();
        inFlight_.clear();
        WriteMore();
    }

    TChatServer& server_;
    tcp::socket socket_;
    std::string peer_;
    std::string localAddress_;
    TPacketManager packets_;
    TTokenBucket lines_;
    TTokenBucket queries_;
    TTokenBucket strikes_;
    std::vector<TSharedFrame> pending_;
    std::vector<TSharedFrame> inFlight_;
    std::vector<asio::const_buffer> buffers_;
    std::size_t queuedBytes_ = 0;
    bool writing_ = false;
    bool closed_ = false;
};

TChatServer::TChatServer(asio::io_context& io, TServerOptions options, TRoomBridge& bridge,
                         TLogSink log)
    : io_(io), options_(std::move(options)), bridge_(bridge), log_(std::move(log)), acceptor_(io),
      acceptRetry_(io), readBuffer_(64 * 1024) {}

TChatServer::~TChatServer() {
    for (const auto& session : sessions_)
        session->Close();
}

void TChatServer::Start() {
    asio::error_code error;
    tcp::resolver resolver(io_);
    const auto found = resolver.resolve(options_.listen.host, std::to_string(options_.listen.port),
                                        tcp::resolver::numeric_service, error);
    if (error || found.empty())
        throw TServerError("cannot resolve " + options_.listen.host + ": " + error.message());
    const tcp::endpoint endpoint = found.begin()->endpoint();
    acceptor_.open(endpoint.protocol(), error);
    if (!error)
        acceptor_.set_option(tcp::acceptor::reuse_address(true), error);
    if (!error)
        acceptor_.bind(endpoint, error);
    if (!error)
        acceptor_.listen(asio::socket_base::max_listen_connections, error);
    if (error)
        throw TServerError("cannot listen on " + EndpointText(endpoint) + ": " + error.message());
    bridge_.Start(
        [this](std::string_view line, std::string_view colour) { Broadcast(line, colour); });
    bridge_.SetLocalUsers(0);
    Accept();
}

tcp::endpoint TChatServer::LocalEndpoint() const {
    asio::error_code ignored;
    return acceptor_.local_endpoint(ignored);
}

void TChatServer::Stop() {
    if (stopped_)
        return;
    stopped_ = true;
    asio::error_code ignored;
    acceptor_.close(ignored);
    acceptRetry_.cancel();
    for (const auto& session : sessions_)
        session->Close();
    sessions_.clear();
    bridge_.Stop();
}

void TChatServer::Accept() {
    acceptor_.async_accept([this](const asio::error_code& error, tcp::socket socket) {
        if (stopped_ || error == asio::error::operation_aborted)
            return;
        if (error) {
            // Out of descriptors, say: accepting again at once would only spin.
            Log("accept failed: " + error.message());
            acceptRetry_.expires_after(std::chrono::milliseconds(200));
            acceptRetry_.async_wait([this](const asio::error_code& waitError) {
                if (!waitError && !stopped_)
                    Accept();
            });
            return;
        }
        OnAccepted(std::move(socket));
        Accept();
    });
}

void TChatServer::OnAccepted(tcp::socket socket) {
    asio::error_code peerError;
    asio::error_code localError;
    const tcp::endpoint peer = socket.remote_endpoint(peerError);
    const tcp::endpoint local = socket.local_endpoint(localError);
    if (peerError || localError)
        return; // gone before we looked
    auto session = std::make_shared<TChatSession>(*this, std::move(socket), EndpointText(peer),
                                                  AddressText(local.address()));
    sessions_.push_back(session);
    Log("join " + session->Peer() + " (" + std::to_string(sessions_.size()) + " here)");
    bridge_.SetLocalUsers(sessions_.size());
    session->Start();
}

void TChatServer::Broadcast(std::string_view line, std::string_view colour) {
    const std::string data = JoinFields({kReplyPublicMessage, line, colour});
    // The frame names the server's address of each connection; there is usually one, so each
    // distinct frame is built once and shared by every queue.
    std::vector<std::pair<std::string_view, TSharedFrame>> frames;
    std::vector<std::shared_ptr<TChatSession>> overflowing;
    for (const auto& session : sessions_) {
        TSharedFrame* frame = nullptr;
        for (auto& [address, built] : frames) {
            if (address == session->LocalAddress())
                frame = &built;
        }
        if (!frame) {
            frames.emplace_back(session->LocalAddress(),
                                std::make_shared<const std::string>(BuildFrame(BuildCommandPayload(
                                    session->LocalAddress(), options_.token, data))));
            frame = &frames.back().second;
        }
        if (!session->Queue(*frame))
            overflowing.push_back(session);
    }
    for (const auto& session : overflowing)
        Remove(*session, "send queue full");
}

void TChatServer::Remove(TChatSession& session, std::string_view reason) {
    if (session.Closed())
        return;
    // The list may hold the last reference; the session is still needed below.
    const std::shared_ptr<TChatSession> keep = session.shared_from_this();
    session.Close();
    for (std::size_t i = 0; i < sessions_.size(); ++i) {
        if (sessions_[i].get() == &session) {
            sessions_[i] = std::move(sessions_.back());
            sessions_.pop_back();
            break;
        }
    }
    const std::string count = " (" + std::to_string(sessions_.size()) + " here)";
    if (reason.empty())
        Log("leave " + session.Peer() + count);
    else
        Log("drop " + session.Peer() + ": " + std::string(reason) + count);
    if (!stopped_)
        bridge_.SetLocalUsers(sessions_.size());
}

void TChatServer::Log(const std::string& line) const {
    if (log_)
        log_(line);
}

} // namespace glimra
