/*
 * Runs the room's TCP server: it admits clients within a total and a per-address limit, takes
 * lines from them and sends the room's lines to all of them. Bytes read from a client go through
 * its session's intake to the bridge, and a line the bridge hands back is framed by Broadcast and
 * put in each session's send queue. A client that leaves, breaks a rule or reads too slowly goes
 * through Remove, which keeps the session list, the per-address counts and the bridge's user count
 * in step; only Stop and the destructor close sessions directly. Nothing here takes a lock and all
 * sessions read into one buffer, so the handlers must run one at a time.
 */
#include "chatserver/ChatServer.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <utility>
#ifndef _WIN32
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#endif

#include "chat/ChatFrame.h"
#include "chatserver/ClientIntake.h"

namespace glimra {
namespace {

using asio::ip::tcp;

// A listener that serves both IP versions reports an IPv4 client as a v4-mapped IPv6 address.
// Turning it back into dotted text gives the logs, the per-address counts and the frames one
// spelling for it.
std::string AddressText(const asio::ip::address& address) {
    if (address.is_v6() && address.to_v6().is_v4_mapped())
        return asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6()).to_string();
    return address.to_string();
}

// An IPv6 address gets no brackets here, so the result suits logs and error messages, not parsing.
std::string EndpointText(const tcp::endpoint& endpoint) {
    return AddressText(endpoint.address()) + ":" + std::to_string(endpoint.port());
}

bool OutOfDescriptors(const asio::error_code& error) {
#ifndef _WIN32
    // ENFILE means that the whole system's file table is full; the no_descriptors below covers
    // only this process's own limit.
    if (error.category() == asio::system_category() && error.value() == ENFILE)
        return true;
#endif
    return error == asio::error::no_descriptors || error == asio::error::no_buffer_space ||
           error == asio::error::no_memory;
}

} // namespace

// One connected client: its intake of bytes and its send queue.
class TChatSession : public std::enable_shared_from_this<TChatSession>, private TIntakeSink {
public:
    using TSharedFrame = std::shared_ptr<const std::string>;

    // localAddressId is an index into the server's localAddresses_. Waiting for input is left to
    // Start, because shared_from_this works only once a shared_ptr owns the session.
    TChatSession(TChatServer& server, tcp::socket socket, std::string peer, std::string address,
                 std::size_t localAddressId)
        : server_(server), socket_(std::move(socket)), peer_(std::move(peer)),
          address_(std::move(address)), localAddressId_(localAddressId),
          intake_(server.options_.limits, Now()) {}

    const std::string& Peer() const noexcept { return peer_; }
    // The client's address without the port.
    const std::string& Address() const noexcept { return address_; }
    std::size_t LocalAddressId() const noexcept { return localAddressId_; }
    bool Closed() const noexcept { return closed_; }
    std::optional<TClientIntake::TClock::time_point> FrameStartedAt() const noexcept {
        return intake_.FrameStartedAt();
    }

    void Start() {
        asio::error_code ignored;
        // OnReadable reads synchronously, so a blocking socket could stall every other client when
        // a readiness report turns out to be empty.
        socket_.non_blocking(true, ignored);
        socket_.set_option(tcp::no_delay(true), ignored);
        WaitForInput();
    }

    // False when the frame does not fit in the client's queue.
    bool Queue(const TSharedFrame& frame) {
        // A closed session reports success, so that callers do not take it for an overflow and try
        // to remove it.
        if (closed_)
            return true;
        // The bound covers waiting frames and those being written. With a limit of 1000 bytes and
        // 900 counted, a frame of 100 bytes still fits and one of 101 does not.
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
        // Set before the socket closes: the handlers of cancelled waits and writes still run
        // later, and they return on this flag before they touch the server.
        closed_ = true;
        intake_.Stop();
        asio::error_code ignored;
        socket_.shutdown(tcp::socket::shutdown_both, ignored);
        socket_.close(ignored);
        // Only the waiting frames are let go. Those in inFlight_ stay until OnWritten or the end
        // of the session, since a write under way may still point into their bytes.
        pending_.clear();
        pending_.shrink_to_fit();
    }

private:
    static TClientIntake::TClock::time_point Now() { return TClientIntake::TClock::now(); }

    // Waits for readiness without a buffer, so an idle client costs no read memory. The captured
    // shared_ptr keeps the session alive until the handler has run, even after Remove has taken it
    // off the list.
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
        // The buffer belongs to the server and the next read of any session overwrites it, so Feed
        // has to finish with the bytes before control returns to the loop. One read per wake-up
        // also gives other clients their turn during a flood.
        const std::size_t count = socket_.read_some(asio::buffer(server_.readBuffer_), readError);
        // Readiness was reported but nothing could be read; this is no failure, so the session
        // just waits again.
        if (readError == asio::error::would_block || readError == asio::error::try_again) {
            WaitForInput();
            return;
        }
        if (readError) {
            // The client closed the connection (end of file) or it broke.
            server_.Remove(*this, {});
            return;
        }
        const std::optional<std::string_view> drop =
            intake_.Feed(std::string_view(server_.readBuffer_.data(), count), Now(), *this);
        // Feed calls OnLine and OnCountQuery while it runs. If the bridge hands a line straight
        // back, Broadcast may find this session's queue full and remove it, and then there must be
        // no new wait.
        if (closed_)
            return;
        if (drop) {
            server_.Remove(*this, *drop);
            return;
        }
        WaitForInput();
    }

    // Nothing is echoed here: the sender sees its own line only when the bridge passes it to
    // Broadcast.
    void OnLine(std::string_view line, std::string_view colour) override {
        server_.bridge_.Publish(line, colour);
    }

    void OnCountQuery() override {
        // The answer may come after the client has left. The weak pointer keeps a pending query
        // from holding the session, and a closed session gets no reply.
        server_.bridge_.QueryUsers([weak = weak_from_this()](std::uint64_t users) {
            const auto self = weak.lock();
            if (!self || self->closed_)
                return;
            TChatServer& server = self->server_;
            const std::string data = JoinFields({kReplyChatInfo, std::to_string(users)});
            const auto frame = std::make_shared<const std::string>(BuildFrame(BuildCommandPayload(
                server.localAddresses_[self->localAddressId_], server.options_.token, data)));
            if (!self->Queue(frame))
                server.Remove(*self, "send queue full");
        });
    }

    // One write in flight: everything queued meanwhile goes out together in the next one.
    void WriteMore() {
        if (writing_ || closed_ || pending_.empty())
            return;
        writing_ = true;
        // inFlight_ is empty at this point, so the swap takes every waiting frame and leaves
        // pending_ ready for new ones. Three frames queued during one write thus go out as one
        // write of three buffers.
        inFlight_.swap(pending_);
        buffers_.clear();
        for (const TSharedFrame& frame : inFlight_)
            buffers_.push_back(asio::buffer(*frame));
        // No second write may start on the socket before this one has finished, or bytes of
        // different frames could mix; writing_ guards that.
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
        // Bytes leave the count only when the whole write is done: after frames of 300 and 200
        // bytes, 500 are released at once. Until then a slow reader keeps using up its limit.
        for (const TSharedFrame& frame : inFlight_)
            queuedBytes_ -= frame->size();
        inFlight_.clear();
        WriteMore();
    }

    TChatServer& server_;
    tcp::socket socket_;
    std::string peer_;
    std::string address_;
    std::size_t localAddressId_;
    TClientIntake intake_;
    std::vector<TSharedFrame> pending_;
    // Owns the frames that buffers_ points into; it must not change while a write is running.
    std::vector<TSharedFrame> inFlight_;
    std::vector<asio::const_buffer> buffers_;
    // The total size of the frames in pending_ and inFlight_ together.
    std::size_t queuedBytes_ = 0;
    bool writing_ = false;
    bool closed_ = false;
};

#ifdef _WIN32
// Sockets do not come out of a descriptor table there: nothing to hold in reserve.
class TChatServer::TSpareDescriptor {
public:
    // Always false, so RefuseWhileShort logs the shortage and tries again later.
    bool Release() { return false; }
    void Reopen() {}
};
#else
// Keeps one descriptor open on /dev/null, so that the process can free one on demand when it has
// run out.
class TChatServer::TSpareDescriptor {
public:
    TSpareDescriptor() { Reopen(); }
    ~TSpareDescriptor() { (void)Release(); }
    // A copy would close the same descriptor number twice, and by then the number might belong to
    // a client.
    TSpareDescriptor(const TSpareDescriptor&) = delete;
    TSpareDescriptor& operator=(const TSpareDescriptor&) = delete;

    // True when there was one to give back.
    bool Release() {
        if (fd_ < 0)
            return false;
        ::close(std::exchange(fd_, -1));
        return true;
    }
    // Opening may fail while descriptors are short; fd_ then stays negative and the next Release
    // returns false.
    void Reopen() {
        if (fd_ < 0)
            fd_ = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    }

private:
    int fd_ = -1;
};
#endif

// A maxClients of 0 in the options selects DefaultMaxClients(). Nothing listens until Start.
TChatServer::TChatServer(asio::io_context& io, TServerOptions options, TRoomBridge& bridge,
                         TLogSink log)
    : io_(io), options_(std::move(options)), bridge_(bridge), log_(std::move(log)), acceptor_(io),
      acceptRetry_(io), sweep_(io),
      maxClients_(options_.maxClients ? options_.maxClients : DefaultMaxClients()),
      readBuffer_(64 * 1024) {}

TChatServer::~TChatServer() {
    // Handlers still pending keep their sessions alive beyond this object; closing the sessions
    // makes those handlers return before they use the server reference.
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
    // Only the first address the name resolves to is used. Each step below runs only if the one
    // before succeeded, so the exception reports the first error.
    const tcp::endpoint endpoint = found.begin()->endpoint();
    acceptor_.open(endpoint.protocol(), error);
    if (!error)
        acceptor_.set_option(tcp::acceptor::reuse_address(true), error);
    if (!error)
        acceptor_.bind(endpoint, error);
    if (!error)
        acceptor_.listen(asio::socket_base::max_listen_connections, error);
    // The spare's accept must find the queue empty rather than wait on it.
    if (!error)
        acceptor_.non_blocking(true, error);
    if (error)
        throw TServerError("cannot listen on " + EndpointText(endpoint) + ": " + error.message());
    // Taken now, while descriptors are still to be had. The bridge is started before the first
    // accept, so that Broadcast is in place when clients arrive.
    spare_ = std::make_unique<TSpareDescriptor>();
    bridge_.Start(
        [this](std::string_view line, std::string_view colour) { Broadcast(line, colour); });
    bridge_.SetLocalUsers(0);
    Accept();
    SweepLater();
}

// If the configured port is 0 the system picks one, and this tells which. On an error the endpoint
// is a default one.
tcp::endpoint TChatServer::LocalEndpoint() const {
    asio::error_code ignored;
    return acceptor_.local_endpoint(ignored);
}

void TChatServer::Stop() {
    if (stopped_)
        return;
    // Set first, so that accept and timer handlers already queued do nothing when they run.
    stopped_ = true;
    asio::error_code ignored;
    acceptor_.close(ignored);
    acceptRetry_.cancel();
    sweep_.cancel();
    // Closed directly and not through Remove, which would reorder the list under this loop.
    for (const auto& session : sessions_)
        session->Close();
    sessions_.clear();
    perAddress_.clear();
    bridge_.Stop();
}

// One accept is pending at a time, and each outcome except a stop arranges the next one. A path
// that returned without doing so would leave the server deaf to new clients.
void TChatServer::Accept() {
    acceptor_.async_accept([this](const asio::error_code& error, tcp::socket socket) {
        if (stopped_ || error == asio::error::operation_aborted)
            return;
        if (OutOfDescriptors(error)) {
            RefuseWhileShort();
            return;
        }
        if (error) {
            Log("accept failed: " + error.message());
            AcceptLater();
            return;
        }
        OnAccepted(std::move(socket));
        Accept();
    });
}

// Accepting again at once would only spin on the same error.
void TChatServer::AcceptLater() {
    acceptRetry_.expires_after(std::chrono::milliseconds(200));
    acceptRetry_.async_wait([this](const asio::error_code& waitError) {
        // Stop cancels the wait, which arrives here as an error; stopped_ covers a wait that had
        // already expired by then.
        if (!waitError && !stopped_)
            Accept();
    });
}

// Out of descriptors, accepting fails whether or not a connection waits. Each one that waits
// is taken with the spare descriptor and closed, so its client learns at once instead of
// hanging in the queue; once none waits, the next accept waits for a connection to come (and
// may then find descriptors again, from clients that left).
void TChatServer::RefuseWhileShort() {
    constexpr int kRefusalsPerTurn = 64;
    for (int i = 0; i < kRefusalsPerTurn; ++i) {
        if (!spare_->Release()) {
            Log("accept failed: out of descriptors");
            AcceptLater();
            return;
        }
        asio::error_code error;
        tcp::endpoint peer;
        // Start made the acceptor non-blocking, so this returns would_block at once when no
        // connection is waiting.
        tcp::socket newest = acceptor_.accept(peer, error);
        if (!error) {
            asio::error_code ignored;
            // Closed before the spare is reopened, since the spare needs the descriptor this
            // connection took.
            newest.close(ignored);
        }
        spare_->Reopen();
        if (error == asio::error::would_block || error == asio::error::try_again) {
            acceptor_.async_wait(tcp::acceptor::wait_read, [this](const asio::error_code& e) {
                if (!e && !stopped_)
                    Accept();
            });
            return;
        }
        if (error) {
            Log("accept failed: " + error.message());
            AcceptLater();
            return;
        }
        NoteRefusal(EndpointText(peer), "out of descriptors");
    }
    // Let the clients in the room have their turn before more refusals.
    asio::post(io_, [this] {
        if (!stopped_)
            Accept();
    });
}

// An empty result admits the client. With maxPerAddress at 3, an address with two sessions gets a
// third, and the fourth is refused.
std::string_view TChatServer::RefusalReason(const std::string& address) const {
    if (sessions_.size() >= maxClients_)
        return "server full";
    const auto found = perAddress_.find(address);
    if (found != perAddress_.end() && found->second >= options_.maxPerAddress)
        return "too many connections from this address";
    return {};
}

// Writes at most one line a second, so a flood of refusals cannot flood the log. After a note at 0
// s, refusals at 0.2 s and 0.5 s are only counted; one at 1.3 s is logged with "2 more refused".
// The first refusal is logged at once, because lastRefusalNote_ still has its default value.
void TChatServer::NoteRefusal(const std::string& peer, std::string_view reason) {
    ++refusalsUnnoted_;
    const auto now = std::chrono::steady_clock::now();
    if (lastRefusalNote_ != std::chrono::steady_clock::time_point{} &&
        now - lastRefusalNote_ < std::chrono::seconds(1))
        return;
    std::string line = "refuse " + peer + ": " + std::string(reason);
    if (refusalsUnnoted_ > 1)
        line += " (" + std::to_string(refusalsUnnoted_ - 1) + " more refused since the last note)";
    Log(line);
    lastRefusalNote_ = now;
    refusalsUnnoted_ = 0;
}

void TChatServer::OnAccepted(tcp::socket socket) {
    asio::error_code peerError;
    asio::error_code localError;
    const tcp::endpoint peer = socket.remote_endpoint(peerError);
    const tcp::endpoint local = socket.local_endpoint(localError);
    if (peerError || localError)
        return; // gone before we looked
    std::string address = AddressText(peer.address());
    const std::string_view refusal = RefusalReason(address);
    if (!refusal.empty()) {
        NoteRefusal(EndpointText(peer), refusal);
        return; // the socket closes here
    }
    // Counted only once admitted; Remove takes the count back when the session ends.
    ++perAddress_[address];
    auto session = std::make_shared<TChatSession>(*this, std::move(socket), EndpointText(peer),
                                                  std::move(address),
                                                  LocalAddressId(AddressText(local.address())));
    sessions_.push_back(session);
    Log("join " + session->Peer() + " (" + std::to_string(sessions_.size()) + " here)");
    bridge_.SetLocalUsers(sessions_.size());
    session->Start();
}

// Gives each of our own addresses a small index, 0 for the first and 1 for the next. Entries are
// not removed, so a session's index stays valid for its whole life.
std::size_t TChatServer::LocalAddressId(const std::string& address) {
    const auto [found, added] = localAddressIds_.try_emplace(address, localAddresses_.size());
    if (added)
        localAddresses_.push_back(address);
    return found->second;
}

void TChatServer::SweepLater() {
    // A quarter of the timeout, held between 10 ms and 1 s: a timeout of 2 s is checked every 500
    // ms, one of 30 s every second.
    const auto period = std::clamp<std::chrono::milliseconds>(
        options_.limits.frameTimeout / 4, std::chrono::milliseconds(10), std::chrono::seconds(1));
    sweep_.expires_after(period);
    sweep_.async_wait([this](const asio::error_code& error) {
        if (error || stopped_)
            return;
        Sweep();
        SweepLater();
    });
}

void TChatServer::Sweep() {
    const auto now = TClientIntake::TClock::now();
    // Collected first, because Remove changes sessions_ and would upset the loop over it.
    std::vector<std::shared_ptr<TChatSession>> overdue;
    for (const auto& session : sessions_) {
        const auto started = session->FrameStartedAt();
        if (started && now - *started >= options_.limits.frameTimeout)
            overdue.push_back(session);
    }
    for (const auto& session : overdue)
        Remove(*session, "frame not completed in time");
}

void TChatServer::Broadcast(std::string_view line, std::string_view colour) {
    const std::string data = JoinFields({kReplyPublicMessage, line, colour});
    // One frame per address of ours that clients reached us by (usually one), built when first
    // needed and shared by every queue.
    std::vector<TSharedFrame> frames(localAddresses_.size());
    // Removal waits until every session has been offered the line, as Remove reorders the list
    // being walked.
    std::vector<std::shared_ptr<TChatSession>> overflowing;
    for (const auto& session : sessions_) {
        TSharedFrame& frame = frames[session->LocalAddressId()];
        if (!frame)
            frame = std::make_shared<const std::string>(BuildFrame(BuildCommandPayload(
                localAddresses_[session->LocalAddressId()], options_.token, data)));
        if (!session->Queue(frame))
            overflowing.push_back(session);
    }
    for (const auto& session : overflowing)
        Remove(*session, "send queue full");
}

// The one way a single client leaves the room. An empty reason is logged as a leave, any other as
// a drop; a session already closed is ignored, so nothing is counted down twice.
void TChatServer::Remove(TChatSession& session, std::string_view reason) {
    if (session.Closed())
        return;
    // The list may hold the last reference; the session is still needed below.
    const std::shared_ptr<TChatSession> keep = session.shared_from_this();
    session.Close();
    for (std::size_t i = 0; i < sessions_.size(); ++i) {
        if (sessions_[i].get() == &session) {
            // The order of the list carries no meaning, so the last entry fills the gap instead of
            // all later ones moving up.
            sessions_[i] = std::move(sessions_.back());
            sessions_.pop_back();
            break;
        }
    }
    const auto counted = perAddress_.find(session.Address());
    // An address whose last session ends is erased, so the map holds only addresses with clients
    // present.
    if (counted != perAddress_.end() && --counted->second == 0)
        perAddress_.erase(counted);
    const std::string count = " (" + std::to_string(sessions_.size()) + " here)";
    if (reason.empty())
        Log("leave " + session.Peer() + count);
    else
        Log("drop " + session.Peer() + ": " + std::string(reason) + count);
    // After Stop the bridge has been stopped too and gets no more counts.
    if (!stopped_)
        bridge_.SetLocalUsers(sessions_.size());
}

void TChatServer::Log(const std::string& line) const {
    if (log_)
        log_(line);
}

} // namespace glimra
