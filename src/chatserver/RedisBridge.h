#pragma once
// Several chat servers as one room through one Redis server. Each server publishes the lines
// its clients send on one channel and sends its clients what comes back from its subscription
// to it, so every server sends the same lines in the same order. Each server keeps its user
// count in a key of its own that expires unless refreshed, so a server that dies stops counting
// soon; the room's count is the sum of the keys that live. While Redis cannot be reached the
// server is a room of its own (lines delivered at once, its own count) and tries again with a
// growing pause.
#include <asio.hpp>
#include <chrono>
#include <cstdint>
#include <string>

#include "chatserver/ChatServer.h"
#include "chatserver/RoomBridge.h"
#include "chatserver/ServerOptions.h"

struct redisAsyncContext;
struct redisReply;

namespace glimra {

class TRedisBridge : public TRoomBridge {
public:
    TRedisBridge(asio::io_context& io, THostPort redis, std::chrono::milliseconds countExpiry,
                 TLogSink log);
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
    struct TPendingCount;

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
    THostPort redis_;
    std::chrono::milliseconds countExpiry_;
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
};

} // namespace glimra
