#pragma once
// Several chat servers as one room through one Redis server. Each server publishes the lines
// its clients send on one channel and sends its clients what comes back from its subscription
// to it, so every server sends the same lines in the same order. Each server keeps its user
// count in a key of its own that expires unless refreshed, so a server that dies stops counting
// soon; the room's count is the sum of the keys that live. While Redis cannot be reached the
// server is a room of its own (lines delivered at once, its own count) and tries again with a
// growing pause. A Redis that is reachable but does not answer (stopped, swamped) counts as
// unreachable: what waits for it is bounded, and a command unanswered for the time-out ends the
// connections; the lines still waiting then go to this server's clients.
#include <asio.hpp>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <string>
#include <string_view>

#include "chatserver/ChatServer.h"
#include "chatserver/RoomBridge.h"
#include "chatserver/ServerOptions.h"

struct redisAsyncContext;
struct redisReply;

namespace glimra {

struct TRedisSettings {
    THostPort address;
    // How long this server's count lives in Redis unless refreshed.
    std::chrono::milliseconds countExpiry{10000};
    // A connection attempt, or a command sent, that Redis leaves unanswered this long means it
    // is down.
    std::chrono::milliseconds timeout{2000};
    // What may wait for Redis at once: commands sent and not answered, and bytes not yet
    // written to its socket. More means Redis does not keep up, which counts as down too.
    std::size_t maxUnanswered = 10000;
    std::size_t maxUnsentBytes = 2 * 1024 * 1024;
    // Lines that waited for a Redis found down are relayed locally up to this many bytes;
    // the server keeps it well inside a client's send queue.
    std::size_t maxReplayBytes = 64 * 1024;
};

class TRedisBridge : public TRoomBridge {
public:
    TRedisBridge(asio::io_context& io, TRedisSettings settings, TLogSink log);
    ~TRedisBridge() override;
    TRedisBridge(const TRedisBridge&) = delete;
    TRedisBridge& operator=(const TRedisBridge&) = delete;

    void Start(TDeliver deliver) override;
    void Publish(std::string_view line, std::string_view colour) override;
    void SetLocalUsers(std::uint64_t users) override;
    void QueryUsers(TCountAnswer answer) override;
    // Takes this server's count out of the room, then closes both connections.
    void Stop() override;

    // Both connections are up and the subscription confirmed.
    bool Live() const noexcept { return live_; }

private:
    using TClock = std::chrono::steady_clock;
    // A command sent on the commands connection and not yet answered; replies come in order.
    struct TUnanswered {
        // A line published: if Redis never answers, it goes to this server's clients.
        std::string line;
        std::string colour;
        // A count asked for: answered with this server's own if Redis never answers.
        TCountAnswer answer;
        bool isLine = false;
    };

    static void OnCommandReply(redisAsyncContext* context, void* reply, void* data);
    void OnReply(const redisReply* reply);
    // Sends one command on the commands connection; false when there is none or Redis is
    // found not to keep up (then treated as lost).
    bool Send(TUnanswered what, std::initializer_list<std::string_view> args);
    // Checks that Redis answers in time; runs while there is a connection or an attempt.
    void WatchLater();
    void Watch();
    void Connect();
    redisAsyncContext* Open();
    void OnConnected(const redisAsyncContext* context, int status);
    void OnDisconnected(const redisAsyncContext* context);
    // Forgets a context that hiredis is freeing; true when it was one of ours.
    bool Forget(const redisAsyncContext* context);
    void Lost(const std::string& why);
    void CloseBoth();
    void RetryLater();
    void OnSubscription(redisReply* reply);
    void WriteCount();
    void RefreshLater();

    asio::io_context& io_;
    TRedisSettings settings_;
    TLogSink log_;
    TDeliver deliver_;
    // Random per process: a restarted server counts afresh instead of reviving a dead key.
    std::string serverId_;
    redisAsyncContext* commands_ = nullptr;
    redisAsyncContext* subscription_ = nullptr;
    bool commandsUp_ = false;
    bool subscribed_ = false;
    bool live_ = false;
    bool stopped_ = false;
    bool complained_ = false;
    std::uint64_t localUsers_ = 0;
    std::chrono::milliseconds retryDelay_;
    asio::steady_timer retry_;
    asio::steady_timer refresh_;
    asio::steady_timer goodbye_;
    asio::steady_timer watchdog_;
    std::deque<TUnanswered> unanswered_;
    // When the current attempt began, and when Redis last answered (or, when nothing waited,
    // when the oldest command now waiting was sent).
    TClock::time_point attemptStarted_{};
    TClock::time_point lastAnswer_{};
};

} // namespace glimra
