#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "ChatTestClient.h"
#include "TestServer.h"
#include "chat/ChatFrame.h"
#include "chatserver/RedisBridge.h"

namespace glimra::test {
namespace {

using namespace std::chrono_literals;

constexpr auto kWait = 5000ms;
constexpr const char* kRedisServer = "/usr/bin/redis-server";

std::uint16_t FreePort() {
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ::bind(probe, reinterpret_cast<sockaddr*>(&address), size);
    ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &size);
    ::close(probe);
    return ntohs(address.sin_port);
}

// A private redis-server on 127.0.0.1 that keeps nothing on disk, stopped with the holder.
class TRedisServer {
public:
    explicit TRedisServer(std::uint16_t port) : port_(port) {
        const std::string portText = std::to_string(port);
        pid_ = ::fork();
        if (pid_ == 0) {
            const int quiet = ::open("/dev/null", O_WRONLY);
            ::dup2(quiet, STDOUT_FILENO);
            ::execl(kRedisServer, kRedisServer, "--port", portText.c_str(), "--bind", "127.0.0.1",
                    "--save", "", "--appendonly", "no", nullptr);
            ::_exit(127);
        }
    }
    ~TRedisServer() {
        if (pid_ > 0) {
            ::kill(pid_, SIGCONT);
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    TRedisServer(const TRedisServer&) = delete;
    TRedisServer& operator=(const TRedisServer&) = delete;

    // Stops and continues the process, as a hung Redis.
    void Pause() const { ::kill(pid_, SIGSTOP); }
    void Resume() const { ::kill(pid_, SIGCONT); }

    // True once it answers a PING.
    bool WaitUntilUp(TDeadline deadline) const {
        while (std::chrono::steady_clock::now() < deadline) {
            try {
                TChatTestClient probe(port_);
                probe.Send("PING\r\n");
                if (probe.WaitForText("+PONG", deadline))
                    return true;
            } catch (const std::exception&) {
                // not listening yet
            }
        }
        return false;
    }

private:
    std::uint16_t port_;
    pid_t pid_ = -1;
};

TRedisSettings SettingsFor(std::uint16_t port) {
    TRedisSettings settings;
    settings.address = {"127.0.0.1", port};
    settings.countExpiry = 500ms;
    return settings;
}

TTestServer::TMakeBridge RedisWith(TRedisSettings settings) {
    return [settings](asio::io_context& io, TLogSink log) {
        return std::make_unique<TRedisBridge>(io, settings, log);
    };
}

TTestServer::TMakeBridge RedisAt(std::uint16_t port) {
    return RedisWith(SettingsFor(port));
}

class RedisRoom : public testing::Test {
protected:
    void SetUp() override {
        // scripts/setup.sh installs it; a missing one is a broken machine, not a reason to pass.
        ASSERT_EQ(::access(kRedisServer, X_OK), 0) << kRedisServer << " is not installed";
    }
};

TEST_F(RedisRoom, ServersShareLinesInOneOrderAndSumTheirUsers) {
    const std::uint16_t port = FreePort();
    TRedisServer redis(port);
    ASSERT_TRUE(redis.WaitUntilUp(Within(kWait)));
    TTestServer first(FastOptions(), RedisAt(port));
    auto second = std::make_unique<TTestServer>(FastOptions(), RedisAt(port));
    ASSERT_TRUE(first.WaitForLog("sharing the room", Within(kWait)));
    ASSERT_TRUE(second->WaitForLog("sharing the room", Within(kWait)));

    std::vector<std::unique_ptr<TChatTestClient>> onFirst;
    std::vector<std::unique_ptr<TChatTestClient>> onSecond;
    for (int i = 0; i < 2; ++i)
        onFirst.push_back(std::make_unique<TChatTestClient>(first.Port()));
    for (int i = 0; i < 3; ++i)
        onSecond.push_back(std::make_unique<TChatTestClient>(second->Port()));
    EXPECT_EQ(onFirst[0]->WaitForCount(5, Within(kWait)), 5u);
    EXPECT_EQ(onSecond[0]->WaitForCount(5, Within(kWait)), 5u);

    // Lines from both servers at once: whatever order Redis puts them in, it is one order.
    std::vector<std::vector<std::string>> sent(5);
    for (int i = 0; i < 10; ++i) {
        for (std::size_t sender = 0; sender < 5; ++sender) {
            TChatTestClient& client = sender < 2 ? *onFirst[sender] : *onSecond[sender - 2];
            sent[sender].push_back(std::to_string(sender) + ": " + std::to_string(i));
            ASSERT_TRUE(client.SendLine(sent[sender].back()));
        }
    }
    std::vector<std::vector<std::string>> seen;
    for (const auto* clients : {&onFirst, &onSecond}) {
        for (const auto& client : *clients)
            seen.push_back(client->Lines(50, Within(kWait)));
    }
    EXPECT_TRUE(OneOrder(seen, sent));

    // A server that dies says no goodbye; its users stop counting when its key expires.
    second->Abandon();
    EXPECT_EQ(onFirst[1]->WaitForCount(2, Within(kWait)), 2u);
    ASSERT_TRUE(onFirst[1]->SendLine("still here"));
    EXPECT_EQ(onFirst[0]->Lines(1, Within(kWait)), std::vector<std::string>{"still here"});
}

TEST_F(RedisRoom, ServesItsOwnClientsWhileRedisIsAwayAndJoinsWhenItComes) {
    const std::uint16_t port = FreePort();
    TTestServer lonely(FastOptions(), RedisAt(port));
    ASSERT_TRUE(lonely.WaitForLog("cannot connect", Within(kWait)));
    TChatTestClient client(lonely.Port());
    EXPECT_EQ(client.AskCount(Within(kWait)), 1u);
    ASSERT_TRUE(client.SendLine("alone"));
    EXPECT_EQ(client.Lines(1, Within(kWait)), std::vector<std::string>{"alone"});

    TRedisServer redis(port);
    ASSERT_TRUE(redis.WaitUntilUp(Within(kWait)));
    ASSERT_TRUE(lonely.WaitForLog("sharing the room", Within(kWait)));
    TTestServer other(FastOptions(), RedisAt(port));
    ASSERT_TRUE(other.WaitForLog("sharing the room", Within(kWait)));
    TChatTestClient friendly(other.Port());
    EXPECT_EQ(client.WaitForCount(2, Within(kWait)), 2u);
    ASSERT_TRUE(friendly.SendLine("together"));
    EXPECT_EQ(client.Lines(1, Within(kWait)), std::vector<std::string>{"together"});
}

TEST_F(RedisRoom, AHungRedisLeavesEachServerItsOwnRoomUntilItAnswers) {
    struct TCase {
        const char* name;
        std::function<void(TRedisSettings&)> change;
        const char* logged;
        bool allRelayed = true;
    };
    // Noticed by the time-out alone, or sooner by either bound on what waits for Redis. The
    // lines that waited are relayed here when Redis is given up, up to a budget.
    const std::vector<TCase> cases = {
        {"time-out", [](TRedisSettings& s) { s.timeout = 300ms; }, "no answer for 300 ms"},
        {"time-out, small relay budget",
         [](TRedisSettings& s) {
             s.timeout = 300ms;
             s.maxReplayBytes = 1000;
         },
         "lines that waited for it are not relayed", false},
        {"commands unanswered",
         [](TRedisSettings& s) {
             s.timeout = 60s;
             s.maxUnanswered = 50;
         },
         "50 commands unanswered"},
        {"bytes waiting",
         [](TRedisSettings& s) {
             s.timeout = 60s;
             s.maxUnsentBytes = 4096;
         },
         "bytes waiting to be written"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::uint16_t port = FreePort();
        TRedisServer redis(port);
        ASSERT_TRUE(redis.WaitUntilUp(Within(kWait)));
        TRedisSettings settings = SettingsFor(port);
        c.change(settings);
        // The other server notices the hang by its own time-out: it has nothing to send.
        TRedisSettings otherSettings = SettingsFor(port);
        otherSettings.timeout = 300ms;
        TTestServer server(FastOptions(), RedisWith(settings));
        TTestServer other(FastOptions(), RedisWith(otherSettings));
        ASSERT_TRUE(server.WaitForLog("sharing the room", Within(kWait)));
        ASSERT_TRUE(other.WaitForLog("sharing the room", Within(kWait)));
        TChatTestClient talker(server.Port());
        TChatTestClient listener(server.Port());
        TChatTestClient elsewhere(other.Port());
        ASSERT_EQ(listener.WaitForCount(3, Within(kWait)), 3u);

        redis.Pause();
        // Lines sent while Redis hangs all reach this server's clients, in order: those that
        // waited for Redis when it was given up too. They go in one write, so the server reads
        // them in a few large chunks whatever the machine's load: a chunk's commands are queued
        // before the loop turns to write any, which the bound on bytes waiting must see.
        std::vector<std::string> sent;
        std::string burst;
        for (int i = 0; i < 300; ++i) {
            sent.push_back("during " + std::to_string(i) + " " + std::string(100, 'x'));
            burst += ClientFrame(kRequestPublicMessage, {sent.back(), "0"});
        }
        ASSERT_TRUE(talker.Send(burst));
        EXPECT_TRUE(server.WaitForLog(c.logged, Within(kWait)))
            << testing::PrintToString(server.LogLines());
        if (c.allRelayed) {
            EXPECT_EQ(listener.Lines(sent.size(), Within(kWait)), sent);
        } else {
            // Some are lost, the rest arrive in order, and the room goes on.
            ASSERT_TRUE(talker.SendLine("after the hang"));
            std::vector<std::string> seen;
            while (seen.empty() || seen.back() != "after the hang") {
                const auto more = listener.Lines(1, Within(kWait));
                ASSERT_EQ(more.size(), 1u) << testing::PrintToString(seen);
                seen.push_back(more[0]);
            }
            seen.pop_back();
            EXPECT_LT(seen.size(), sent.size());
            std::size_t next = 0;
            for (const std::string& line : seen) {
                while (next < sent.size() && sent[next] != line)
                    ++next;
                ASSERT_LT(next, sent.size()) << "\"" << line << "\" is out of order";
                ++next;
            }
        }
        EXPECT_EQ(listener.WaitForCount(2, Within(kWait)), 2u);
        EXPECT_EQ(elsewhere.WaitForCount(1, Within(kWait)), 1u);

        redis.Resume();
        ASSERT_TRUE(server.WaitForLog("sharing the room", Within(2 * kWait), 2));
        ASSERT_TRUE(other.WaitForLog("sharing the room", Within(2 * kWait), 2));
        EXPECT_EQ(listener.WaitForCount(3, Within(kWait)), 3u);
        ASSERT_TRUE(elsewhere.SendLine("back together"));
        EXPECT_TRUE(listener.WaitForText("back together", Within(kWait)));
    }
}

} // namespace
} // namespace glimra::test
