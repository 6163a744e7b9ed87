/*
 * Shares one chat room between several servers through Redis, over two connections on the Asio
 * loop: one subscribed to the lines, one for commands. A line goes out by PUBLISH and comes back
 * to this server's clients through the subscription; without a live link it is delivered to them
 * directly. Commands wait in unanswered_ and are matched to replies by order alone. live_ needs
 * both connections up and the subscription confirmed. Failed connects, lost connections, time-outs
 * and full backlogs go through Lost, which closes both, serves what waited from local state and
 * schedules a new Connect.
 */
#include "chatserver/RedisBridge.h"

#include <algorithm>
#include <hiredis/async.h>
#include <hiredis/hiredis.h>
#include <hiredis/sds.h>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "chat/ChatFrame.h"
#include "chatserver/RedisAsio.h"

namespace glimra {
namespace {

constexpr const char* kLinesChannel = "glimra:chat:lines";
constexpr const char* kServersKey = "glimra:chat:servers";
// Followed by a server's id. The key carries an expiry, so the count of a server that dies without
// a goodbye leaves the sum by itself.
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

// The id names this server's count key and its entry in the server list; two servers with the same
// id would overwrite each other's count, hence 64 random bits.
std::string RandomServerId() {
    std::random_device random;
    const std::uint64_t value = (static_cast<std::uint64_t>(random()) << 32) ^ random();
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string id;
    // Highest digit first with leading zeros kept, so the id has sixteen digits: 0x1F becomes
    // 000000000000001f.
    for (int shift = 60; shift >= 0; shift -= 4)
        id.push_back(kDigits[(value >> shift) & 0xF]);
    return id;
}

TRedisBridge* BridgeOf(const redisAsyncContext* context) {
    return static_cast<TRedisBridge*>(context->data);
}

} // namespace

TRedisBridge::TRedisBridge(asio::io_context& io, TRedisSettings settings, TLogSink log)
    : io_(io), settings_(std::move(settings)), log_(std::move(log)), serverId_(RandomServerId()),
      retryDelay_(kFirstRetry), retry_(io), refresh_(io), goodbye_(io), watchdog_(io) {}

// Says no goodbye to Redis: if Stop did not run before, the count key stays until its expiry
// passes.
TRedisBridge::~TRedisBridge() {
    stopped_ = true;
    CloseBoth();
}

void TRedisBridge::Start(TDeliver deliver) {
    deliver_ = std::move(deliver);
    Connect();
}

void TRedisBridge::Publish(std::string_view line, std::string_view colour) {
    // The line reaches our own clients when it comes back from the subscription. Lines and
    // colours never hold the separator, which the client's framing splits at.
    if (live_) {
        const std::string message = JoinFields({line, colour});
        // A copy of the text waits with the command, so the line can still be delivered here if
        // Redis answers with an error or the link is lost first.
        TUnanswered published{std::string(line), std::string(colour), nullptr, true};
        if (Send(std::move(published), {"PUBLISH", kLinesChannel, message}))
            return;
    }
    // If Send gave up the link, Lost has already replayed the older waiting lines as far as its
    // budget went, so this one still comes after them.
    if (deliver_)
        deliver_(line, colour);
}

void TRedisBridge::SetLocalUsers(std::uint64_t users) {
    // Kept even while there is no connection: the next Connect writes it, and query answers fall
    // back to it.
    localUsers_ = users;
    WriteCount();
}

void TRedisBridge::QueryUsers(TCountAnswer answer) {
    // The "1" announces one key, so kServersKey is KEYS[1] and the prefix ARGV[1] in the script.
    // The answer is copied into the entry because the fall-back below needs it when Send refuses.
    if (live_ && Send(TUnanswered{{}, {}, answer, false},
                      {"EVAL", kSumUsersScript, "1", kServersKey, kUsersKeyPrefix}))
        return;
    answer(localUsers_);
}

// True means the command is with hiredis and its entry is in unanswered_; on false the caller has
// to fall back itself. Reaching either limit runs Lost, so commands_ may be null afterwards.
bool TRedisBridge::Send(TUnanswered what, std::initializer_list<std::string_view> args) {
    if (!commands_)
        return false;
    if (unanswered_.size() >= settings_.maxUnanswered) {
        Lost(std::to_string(unanswered_.size()) + " commands unanswered");
        return false;
    }
    // Measured before this command is added, so the buffer can pass the limit by one command.
    if (sdslen(commands_->c.obuf) > settings_.maxUnsentBytes) {
        Lost(std::to_string(sdslen(commands_->c.obuf)) + " bytes waiting to be written");
        return false;
    }
    // Explicit lengths let an argument hold spaces or zero bytes and spare the views a terminator.
    // hiredis copies the arguments into its own buffer, so the views need to live no longer than
    // this call.
    std::vector<const char*> argv;
    std::vector<std::size_t> lengths;
    for (const std::string_view arg : args) {
        argv.push_back(arg.data());
        lengths.push_back(arg.size());
    }
    if (redisAsyncCommandArgv(commands_, &TRedisBridge::OnCommandReply, nullptr,
                              static_cast<int>(argv.size()), argv.data(),
                              lengths.data()) != REDIS_OK)
        return false;
    // The time-out runs from here, not from an answer before a quiet spell: with 4000 ms allowed
    // and 1900 ms of quiet, this command would otherwise get just 2100 ms.
    if (unanswered_.empty())
        lastAnswer_ = TClock::now();
    // Added after hiredis took the command: an entry without a command would shift the matching of
    // every later reply.
    unanswered_.push_back(std::move(what));
    return true;
}

void TRedisBridge::OnCommandReply(redisAsyncContext* context, void* reply, void*) {
    TRedisBridge* bridge = BridgeOf(context);
    // No reply: the context is being freed, and whoever freed it took care of what waited.
    if (!reply || context != bridge->commands_)
        return;
    // hiredis frees the reply once the callback returns, so OnReply must not keep pointers into
    // it.
    bridge->OnReply(static_cast<const redisReply*>(reply));
}

void TRedisBridge::OnReply(const redisReply* reply) {
    // Stop clears the entries of commands already sent, so a late reply can find the queue empty.
    if (unanswered_.empty())
        return;
    // Taken off the queue before its callback runs, since that callback may come back into the
    // bridge and change the queue.
    TUnanswered answered = std::move(unanswered_.front());
    unanswered_.pop_front();
    lastAnswer_ = TClock::now();
    if (stopped_)
        return;
    // A query gets an answer even when the script fails: an error or a negative number gives this
    // server's own count.
    if (answered.answer) {
        if (reply->type == REDIS_REPLY_INTEGER && reply->integer >= 0)
            answered.answer(static_cast<std::uint64_t>(reply->integer));
        else
            answered.answer(localUsers_);
    } else if (answered.isLine && reply->type == REDIS_REPLY_ERROR && deliver_) {
        // Not published: our own clients at least see it.
        deliver_(answered.line, answered.colour);
    }
}

void TRedisBridge::Stop() {
    if (stopped_)
        return;
    stopped_ = true;
    live_ = false;
    deliver_ = nullptr;
    retry_.cancel();
    refresh_.cancel();
    watchdog_.cancel();
    unanswered_.clear();
    if (subscription_) {
        // Let go before the free, which may call OnDisconnected: Forget then finds no match and
        // does nothing.
        redisAsyncContext* subscription = std::exchange(subscription_, nullptr);
        redisAsyncFree(subscription);
    }
    if (commands_ && commandsUp_) {
        const std::string key = kUsersKeyPrefix + serverId_;
        Send({}, {"DEL", key});
        Send({}, {"SREM", kServersKey, serverId_});
        // Closes once Redis has answered both; OnDisconnected then ends the wait.
        redisAsyncDisconnect(commands_);
        // Bounds the wait for a Redis that does not answer; the count key then goes by its expiry.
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
    redisAsyncContext* context =
        redisAsyncConnect(settings_.address.host.c_str(), settings_.address.port);
    if (!context)
        return nullptr;
    // The connect does not block, so err shows immediate failures alone; the real outcome comes
    // later to OnConnected.
    if (context->err) {
        redisAsyncFree(context);
        return nullptr;
    }
    // Set before any callback can run, since BridgeOf reads it to find the bridge.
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
    // Lost also frees the first connection when the second could not be opened.
    if (!commands_ || !subscription_) {
        Lost("cannot open a connection");
        return;
    }
    // Connecting and confirming the subscription share one time-out, which Watch counts from here
    // until the bridge is live.
    attemptStarted_ = TClock::now();
    WatchLater();
    // hiredis connects when it first writes: these are the first commands of each connection.
    redisAsyncCommand(
        subscription_,
        [](redisAsyncContext* c, void* reply, void*) {
            // Runs for the confirmation, again for every message, and with a null reply when the
            // context is freed.
            BridgeOf(c)->OnSubscription(static_cast<redisReply*>(reply));
        },
        nullptr, "SUBSCRIBE %s", kLinesChannel);
    WriteCount();
}

void TRedisBridge::OnConnected(const redisAsyncContext* context, int status) {
    if (status != REDIS_OK) {
        // hiredis frees this context after we return.
        const std::string why = context->errstr ? context->errstr : "refused";
        // Forget has to come before Lost, or CloseBoth would free a context that hiredis is about
        // to free itself.
        if (Forget(context))
            Lost("cannot connect: " + why);
        return;
    }
    if (context == commands_)
        commandsUp_ = true;
    OnSubscription(nullptr);
}

void TRedisBridge::OnDisconnected(const redisAsyncContext* context) {
    // No match means CloseBoth or Stop let this connection go on purpose, so there is no loss to
    // handle.
    if (!Forget(context))
        return;
    if (stopped_) {
        // The goodbye is done; without the cancel its timer would hold the loop for the rest of
        // the wait.
        if (!commands_ && !subscription_)
            goodbye_.cancel();
        return;
    }
    Lost(std::string("connection lost") +
         (context->errstr ? std::string(": ") + context->errstr : std::string()));
}

// Drops the pointer without freeing the context, and tells whether it was still one of ours.
// Losing either connection ends live_.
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
    // One complaint per outage: failed retries stay silent until OnSubscription goes live and
    // clears the flag.
    if (!complained_ && log_)
        log_("redis " + settings_.address.host + ":" + std::to_string(settings_.address.port) +
             ": " + why + "; serving this server's clients alone until it is back");
    complained_ = true;
    // Taken out, and the links closed, before any callback runs: a Publish or QueryUsers made from
    // one then finds live_ false and is served locally.
    std::deque<TUnanswered> held = std::exchange(unanswered_, {});
    CloseBoth();
    RetryLater();
    // What Redis never answered goes to our own clients now, in the order it came, as far as
    // the budget goes: all of it at once could overflow every client's send queue.
    std::size_t replayedBytes = 0;
    std::size_t notReplayed = 0;
    for (TUnanswered& waiting : held) {
        // A callback from the round before may have stopped the bridge.
        if (stopped_)
            return;
        if (waiting.answer) {
            waiting.answer(localUsers_);
        } else if (waiting.isLine && deliver_) {
            // The sum grows for refused lines too, so what is relayed is an unbroken run from the
            // oldest. With a budget of 100 and sizes 60, 50 and 30, the first goes out and the
            // others do not, though 60 and 30 would fit.
            replayedBytes += waiting.line.size() + waiting.colour.size();
            if (replayedBytes <= settings_.maxReplayBytes)
                deliver_(waiting.line, waiting.colour);
            else
                ++notReplayed;
        }
    }
    if (notReplayed > 0 && log_)
        log_("redis " + settings_.address.host + ":" + std::to_string(settings_.address.port) +
             ": " + std::to_string(notReplayed) + " lines that waited for it are not relayed");
}

void TRedisBridge::CloseBoth() {
    // Forget will not match the contexts freed below, so the flags it would clear are cleared
    // here.
    live_ = false;
    commandsUp_ = false;
    subscribed_ = false;
    refresh_.cancel();
    watchdog_.cancel();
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
    // The waits are 200, 400, 800, 1600, 3200 and then 5000 ms, as 6400 is over the cap. Going
    // live sets the delay back to 200.
    retryDelay_ = std::min(retryDelay_ * 2, kLongestRetry);
}

// Subscription replies: the confirmation, then one message per published line. Called with no
// reply when a connection came up, to see whether both now are.
void TRedisBridge::OnSubscription(redisReply* reply) {
    if (stopped_)
        return;
    // Subscription replies hold kind, channel and body; the body is a number in the confirmation
    // and text in a message.
    if (reply && reply->type == REDIS_REPLY_ARRAY && reply->elements == 3 &&
        reply->element[0]->type == REDIS_REPLY_STRING) {
        const std::string_view kind(reply->element[0]->str, reply->element[0]->len);
        const redisReply* body = reply->element[2];
        if (kind == "subscribe") {
            subscribed_ = true;
        } else if (kind == "message" && body->type == REDIS_REPLY_STRING && deliver_) {
            const std::string_view message(body->str, body->len);
            // With the separator at index 2, the line is characters 0 and 1 and the colour starts
            // at 3. A message without one is ignored.
            const std::size_t separator = message.find(kFieldSeparator);
            if (separator != std::string_view::npos)
                deliver_(message.substr(0, separator), message.substr(separator + 1));
            return;
        }
    }
    // Connection and confirmation can come in either order; the last one needed gets past this,
    // and live_ keeps later calls from repeating it.
    if (live_ || !commandsUp_ || !subscribed_)
        return;
    live_ = true;
    // Watch now measures from lastAnswer_ instead of attemptStarted_, so commands buffered while
    // connecting get a full time-out.
    lastAnswer_ = TClock::now();
    retryDelay_ = kFirstRetry;
    if (log_)
        log_("redis " + settings_.address.host + ":" + std::to_string(settings_.address.port) +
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
    const std::string expiry = std::to_string(settings_.countExpiry.count());
    // The count goes first: an id listed before its key exists would be struck off by a sum run in
    // between. The id is added on every write because another server's sum removes it once the key
    // has expired.
    if (Send({}, {"SET", key, users, "PX", expiry}))
        Send({}, {"SADD", kServersKey, serverId_});
}

void TRedisBridge::WatchLater() {
    // Four checks per time-out, so an overdue answer is noticed about a quarter late at worst; the
    // floor of 10 ms keeps a tiny time-out from spinning the loop.
    watchdog_.expires_after(std::max(settings_.timeout / 4, std::chrono::milliseconds(10)));
    watchdog_.async_wait([this](const asio::error_code& error) {
        if (!error && !stopped_)
            Watch();
    });
}

// While live, a PING goes out whenever nothing has waited for an answer for half the time-out,
// so a Redis that stops answering is noticed within about the time-out even in a quiet room.
void TRedisBridge::Watch() {
    if (!commands_ && !subscription_)
        return;
    const auto now = TClock::now();
    const auto timeoutText = std::to_string(settings_.timeout.count()) + " ms";
    if (!live_) {
        if (now - attemptStarted_ >= settings_.timeout) {
            Lost("no answer within " + timeoutText);
            return;
        }
    } else if (!unanswered_.empty()) {
        // Any reply renews lastAnswer_, so a long backlog that Redis is still working off does not
        // count as silence.
        if (now - lastAnswer_ >= settings_.timeout) {
            Lost("no answer for " + timeoutText);
            return;
        }
    } else if (now - lastAnswer_ >= settings_.timeout / 2) {
        // The PING's own entry moves later checks to the branch above. With a 2000 ms time-out it
        // goes out about 1000 ms after the last answer and restarts the clock, so silence ends in
        // Lost at about 3000 ms.
        if (!Send({}, {"PING"}))
            return;
    }
    WatchLater();
}

void TRedisBridge::RefreshLater() {
    // Refreshing at a third of the expiry leaves room for a late write: a 30000 ms key is renewed
    // every 10000 ms.
    refresh_.expires_after(std::max(settings_.countExpiry / 3, std::chrono::milliseconds(30)));
    refresh_.async_wait([this](const asio::error_code& error) {
        // The chain ends when the link is lost; OnSubscription starts it again once live.
        if (error || !live_)
            return;
        WriteCount();
        RefreshLater();
    });
}

} // namespace glimra
