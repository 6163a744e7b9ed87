#pragma once
// The chat room's server: accepts clients, relays every accepted chat line to all of them and
// answers the user count, on one Asio event loop (no thread per client). Each client has its
// own bounded send queue with one write in flight, so a client that reads slowly holds up
// nobody: it is dropped when its queue overflows. A client that sends what is no frame, frames
// too large for a chat line, or a flood of lines is dropped too, and so is one whose frame stays
// incomplete too long. Connections are capped per address and in all; when descriptors run
// short, the newest connection is refused so that the room goes on.
#include <asio.hpp>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "chatserver/RoomBridge.h"
#include "chatserver/ServerOptions.h"
#include "common/Errors.h"

namespace glimra {

// The server could not listen where it was told.
class TServerError : public TGlimraError {
public:
    using TGlimraError::TGlimraError;
};

// One line of the server's log (joins, leaves, drops, Redis trouble), without a line break.
using TLogSink = std::function<void(const std::string& line)>;

class TChatSession;

class TChatServer {
public:
    TChatServer(asio::io_context& io, TServerOptions options, TRoomBridge& bridge, TLogSink log);
    ~TChatServer();
    TChatServer(const TChatServer&) = delete;
    TChatServer& operator=(const TChatServer&) = delete;

    // Binds, listens and starts accepting; throws TServerError when the address is unusable.
    void Start();
    // The address actually bound (with the real port when port 0 was asked for).
    asio::ip::tcp::endpoint LocalEndpoint() const;
    // Closes the listener and every client, and stops the bridge; the loop then runs dry.
    void Stop();

    std::size_t ClientCount() const noexcept { return sessions_.size(); }

private:
    friend class TChatSession;
    using TSharedFrame = std::shared_ptr<const std::string>;

    void Accept();
    void AcceptLater();
    void OnAccepted(asio::ip::tcp::socket socket);
    // Out of descriptors: takes the waiting connections with the spare one and closes them.
    void RefuseWhileShort();
    // Why a new connection from the address is not taken; empty when it is.
    std::string_view RefusalReason(const std::string& address) const;
    // Logs refusals at most once a second, with how many went unlogged in between.
    void NoteRefusal(const std::string& peer, std::string_view reason);
    // Index of the server's own address in localAddresses_, added when new.
    std::size_t LocalAddressId(const std::string& address);
    // Closes the clients whose frame in progress is older than the time-out.
    void SweepLater();
    void Sweep();
    // A line of the room from the bridge, sent to every client.
    void Broadcast(std::string_view line, std::string_view colour);
    // Called by a session whose connection is over; the reason is empty for a plain leave.
    void Remove(TChatSession& session, std::string_view reason);
    void Log(const std::string& line) const;

    asio::io_context& io_;
    TServerOptions options_;
    TRoomBridge& bridge_;
    TLogSink log_;
    asio::ip::tcp::acceptor acceptor_;
    asio::steady_timer acceptRetry_;
    asio::steady_timer sweep_;
    std::size_t maxClients_ = 0;
    std::vector<std::shared_ptr<TChatSession>> sessions_;
    std::unordered_map<std::string, std::size_t> perAddress_;
    // The server's own addresses that clients reached it by: every reply carries its
    // connection's, so a line's frame is built once per address and shared by its clients.
    std::vector<std::string> localAddresses_;
    std::unordered_map<std::string, std::size_t> localAddressIds_;
    // A descriptor held in reserve for taking a connection only to close it.
    class TSpareDescriptor;
    std::unique_ptr<TSpareDescriptor> spare_;
    std::chrono::steady_clock::time_point lastRefusalNote_{};
    std::size_t refusalsUnnoted_ = 0;
    // One thread reads every socket, so one buffer serves them all and an idle client holds
    // no read buffer of its own.
    std::vector<char> readBuffer_;
    bool stopped_ = false;
};

} // namespace glimra
