#include "chatserver/RedisBridge.h"

#include <algorithm>
#include <hiredis/async.h>
#include <hiredis/hiredis.h>
#include <memory>
#include <random>
#include <utility>

#include "chat/ChatFrame.h"
#include "chatserver/RedisAsio.h"

namespace glimra {
namespace {

constexpr const char* kLinesChannel = "glimra:chat:lines";
constexpr const char* kServersKey = "glimra:chat:servers";
constexpr const char* kUsersKeyPrefix = "glimra:chat:users:";
constexpr std::chrono::milliseconds kFirstRetry{200};
constexpr std::chrono::milliseconds kLongestRetry{5000};
// How long a stopping server waits for Redis to take its count out of the room.
constexpr std::chrono::milliseconds kGoodbyeWait{1000};

// The room's count: the sum of the servers' keys that still live. A server whose key expired
// is taken off the list, so the list does not grow with every restart.
constexpr const char* kSumUsersScript = "local total = 0 "
                                        "for _, id in ipairs(redis.call('SMEMBERS', KEYS[1])) do "
                                        "  local users = redis.call('GET', ARGV[1] .. id) "
                                        "  if users then total = total + tonumber(users) "
                                        "  else redis.call('SREM', KEYS[1], id) end "
                                        "end "
                                        "return total";

std::string RandomServerId() {
    std::random_device random;
    const std::uint64_t value = (static_cast<std::uint64_t>(random()) << 32) ^ random();
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string id;
    for (int shift = 60; shift >= 0; shift -= 4)
        id.push_back(kDigits[(value >> shift) & 0xF]);
    return id;
}

TRedisBridge* BridgeOf(const redisAsyncContext* context) {
    return static_cast<TRedisBridge*>(context->data);
}

} // namespace

struct TRedisBridge::TPendingCount {
    TRedisBridge* bridge;
    TCountAnswer answer;
};

TRedisBridge::TRedisBridge(asio::io_context& io, THostPort redis,
                           std::chrono::milliseconds countExpiry, TLogSink log)
    : io_(io), redis_(std::move(redis)), countExpiry_(countExpiry), log_(std::move(log)),
      serverId_(RandomServerId()), retryDelay_(kFirstRetry), retry_(io), refresh_(io),
      goodbye_(io) {}

TRedisBridge::~TRedisBridge() {
    stopped_ = true;
    CloseBoth();
}

void TRedisBridge::Start(TDeliver deliver) {
    deliver_ = std::move(deliver);
    Connect();
}

void TRedisBridge::Publish(std::string_view line, std::string_view colour) {
    if (!live_) {
        if (deliver_)
            deliver_(line, colour);
        return;
    }
    // The line reaches our own clients when it comes back from the subscription. Lines and
    // colours never hold the separator, which the client's framing splits at.
    const std::string message = JoinFields({line, colour});
    redisAsyncCommand(commands_, nullptr, nullptr, "PUBLISH %s %b", kLinesChannel, message.data(),
                      message.size());
}

void TRedisBridge::SetLocalUsers(std::uint64_t users) {
    localUsers_ = users;
    WriteCount();
}

void TRedisBridge::QueryUsers(TCountAnswer answer) {
    if (!live_) {
        answer(localUsers_);
        return;
    }
    auto pending = std::make_unique<TPendingCount>(TPendingCount{this, std::move(answer)});
    const auto onReply = [](redisAsyncContext*, void* reply, void* data) {
        const std::unique_ptr<TPendingCount> request(static_cast<TPendingCount*>(data));
        TRedisBridge& bridge = *request->bridge;
        if (bridge.stopped_)
            return;
        const auto* answerReply = static_cast<const redisReply*>(reply);
        if (answerReply && answerReply->type == REDIS_REPLY_INTEGER && answerReply->integer >= 0)
            request->answer(static_cast<std::uint64_t>(answerReply->integer));
        else
            request->answer(bridge.localUsers_);
    };
    if (redisAsyncCommand(commands_, onReply, pending.get(), "EVAL %s 1 %s %s", kSumUsersScript,
                          kServersKey, kUsersKeyPrefix) == REDIS_OK)
        (void)pending.release();
    else
        pending->answer(localUsers_);
}

void TRedisBridge::Stop() {
    if (stopped_)
        return;
    stopped_ = true;
    live_ = false;
    deliver_ = nullptr;
    retry_.cancel();
    refresh_.cancel();
    if (subscription_) {
        redisAsyncContext* subscription = std::exchange(subscription_, nullptr);
        redisAsyncFree(subscription);
    }
    if (commands_ && commandsUp_) {
        const std::string key = kUsersKeyPrefix + serverId_;
        redisAsyncCommand(commands_, nullptr, nullptr, "DEL %s", key.c_str());
        redisAsyncCommand(commands_, nullptr, nullptr, "SREM %s %s", kServersKey,
                          serverId_.c_str());
        // Closes once Redis has answered both; OnDisconnected then ends the wait.
        redisAsyncDisconnect(commands_);
        goodbye_.expires_after(kGoodbyeWait);
        goodbye_.async_wait([this](const asio::error_code& error) {
            if (!error)
                CloseBoth();
        });
    } else {
        CloseBoth();
    }
}

redisAsyncContext* TRedisBridge::Open() {
    redisAsyncContext* context = redisAsyncConnect(redis_.host.c_str(), redis_.port);
    if (!context)
        return nullptr;
    if (context->err) {
        redisAsyncFree(context);
        return nullptr;
    }
    context->data = this;
    redisAsyncSetConnectCallback(context, [](const redisAsyncContext* c, int status) {
        BridgeOf(c)->OnConnected(c, status);
    });
    redisAsyncSetDisconnectCallback(
        context, [](const redisAsyncContext* c, int) { BridgeOf(c)->OnDisconnected(c); });
    if (!AttachRedisToAsio(context, io_)) {
        redisAsyncFree(context);
        return nullptr;
    }
    return context;
}

void TRedisBridge::Connect() {
    if (stopped_)
        return;
    commands_ = Open();
    subscription_ = commands_ ? Open() : nullptr;
    if (!commands_ || !subscription_) {
        Lost("cannot open a connection");
        return;
    }
    // hiredis connects when it first writes: these are the first commands of each connection.
    redisAsyncCommand(
        subscription_,
        [](redisAsyncContext* c, void* reply, void*) {
            BridgeOf(c)->OnSubscription(static_cast<redisReply*>(reply));
        },
        nullptr, "SUBSCRIBE %s", kLinesChannel);
    WriteCount();
}

void TRedisBridge::OnConnected(const redisAsyncContext* context, int status) {
    if (status != REDIS_OK) {
        // hiredis frees this context after we return.
        const std::string why = context->errstr ? context->errstr : "refused";
        if (Forget(context))
            Lost("cannot connect: " + why);
        return;
    }
    if (context == commands_)
        commandsUp_ = true;
    OnSubscription(nullptr);
}

void TRedisBridge::OnDisconnected(const redisAsyncContext* context) {
    if (!Forget(context))
        return;
    if (stopped_) {
        if (!commands_ && !subscription_)
            goodbye_.cancel();
        return;
    }
    Lost(std::string("connection lost") +
         (context->errstr ? std::string(": ") + context->errstr : std::string()));
}

bool TRedisBridge::Forget(const redisAsyncContext* context) {
    if (context == commands_) {
        commands_ = nullptr;
        commandsUp_ = false;
    } else if (context == subscription_) {
        subscription_ = nullptr;
        subscribed_ = false;
    } else {
        return false;
    }
    live_ = false;
    return true;
}

void TRedisBridge::Lost(const std::string& why) {
    if (!complained_ && log_)
        log_("redis " + redis_.host + ":" + std::to_string(redis_.port) + ": " + why +
             "; serving this server's clients alone until it is back");
    complained_ = true;
    CloseBoth();
    RetryLater();
}

void TRedisBridge::CloseBoth() {
    live_ = false;
    commandsUp_ = false;
    subscribed_ = false;
    refresh_.cancel();
    // Freeing runs the contexts' callbacks; they find nothing of ours any more.
    if (redisAsyncContext* commands = std::exchange(commands_, nullptr))
        redisAsyncFree(commands);
    if (redisAsyncContext* subscription = std::exchange(subscription_, nullptr))
        redisAsyncFree(subscription);
}

void TRedisBridge::RetryLater() {
    if (stopped_)
        return;
    retry_.expires_after(retryDelay_);
    retry_.async_wait([this](const asio::error_code& error) {
        if (!error)
            Connect();
    });
    retryDelay_ = std::min(retryDelay_ * 2, kLongestRetry);
}

// Subscription replies: the confirmation, then one message per published line. Called with no
// reply when a connection came up, to see whether both now are.
void TRedisBridge::OnSubscription(redisReply* reply) {
    if (stopped_)
        return;
    if (reply && reply->type == REDIS_REPLY_ARRAY && reply->elements == 3 &&
        reply->element[0]->type == REDIS_REPLY_STRING) {
        const std::string_view kind(reply->element[0]->str, reply->element[0]->len);
        const redisReply* body = reply->element[2];
        if (kind == "subscribe") {
            subscribed_ = true;
        } else if (kind == "message" && body->type == REDIS_REPLY_STRING && deliver_) {
            const std::string_view message(body->str, body->len);
            const std::size_t separator = message.find(kFieldSeparator);
            if (separator != std::string_view::npos)
                deliver_(message.substr(0, separator), message.substr(separator + 1));
            return;
        }
    }
    if (live_ || !commandsUp_ || !subscribed_)
        return;
    live_ = true;
    retryDelay_ = kFirstRetry;
    if (log_)
        log_("redis " + redis_.host + ":" + std::to_string(redis_.port) +
             ": sharing the room as server " + serverId_);
    complained_ = false;
    WriteCount();
    RefreshLater();
}

void TRedisBridge::WriteCount() {
    if (!commands_ || stopped_)
        return;
    const std::string key = kUsersKeyPrefix + serverId_;
    const std::string users = std::to_string(localUsers_);
    const std::string expiry = std::to_string(countExpiry_.count());
    redisAsyncCommand(commands_, nullptr, nullptr, "SET %s %s PX %s", key.c_str(), users.c_str(),
                      expiry.c_str());
    redisAsyncCommand(commands_, nullptr, nullptr, "SADD %s %s", kServersKey, serverId_.c_str());
}

void TRedisBridge::RefreshLater() {
    refresh_.expires_after(std::max(countExpiry_ / 3, std::chrono::milliseconds(30)));
    refresh_.async_wait([this](const asio::error_code& error) {
        if (error || !live_)
            return;
        WriteCount();
        RefreshLater();
    });
}

} // namespace glimra
