#include <gtest/gtest.h>

#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "ChatTestClient.h"
#include "TestServer.h"
#include "chat/ChatFrame.h"

namespace glimra::test {
namespace {

using namespace std::chrono_literals;

constexpr auto kWait = 5000ms;

std::vector<std::unique_ptr<TChatTestClient>> Connect(const TTestServer& server, int count) {
    std::vector<std::unique_ptr<TChatTestClient>> clients;
    for (int i = 0; i < count; ++i)
        clients.push_back(std::make_unique<TChatTestClient>(server.Port()));
    return clients;
}

TEST(ChatServer, LinesReachEveryClientInOneOrder) {
    TTestServer server(FastOptions());
    auto clients = Connect(server, 12);
    ASSERT_EQ(clients[0]->WaitForCount(12, Within(kWait)), 12u);

    // Three senders at once: lines from different connections may arrive in any order, but
    // every client gets the same order, and each sender's lines in its own order.
    std::vector<std::vector<std::string>> sent(3);
    for (int round = 0; round < 10; ++round) {
        for (std::size_t sender = 0; sender < sent.size(); ++sender) {
            const std::string line = "line " + std::to_string(round) + " from " +
                                     std::to_string(sender) + " \xB0\xA1\xB0\xA2";
            ASSERT_TRUE(clients[sender]->SendLine(line, "$00FF00"));
            sent[sender].push_back(line);
        }
    }
    std::vector<std::vector<std::string>> seen;
    for (const auto& client : clients)
        seen.push_back(client->Lines(30, Within(kWait)));
    EXPECT_TRUE(OneOrder(seen, sent));

    // One sender's lines keep their order exactly.
    std::vector<std::string> burst;
    for (int i = 0; i < 50; ++i) {
        burst.push_back("burst " + std::to_string(i));
        ASSERT_TRUE(clients[5]->SendLine(burst.back()));
    }
    for (std::size_t i = 0; i < clients.size(); ++i)
        EXPECT_EQ(clients[i]->Lines(burst.size(), Within(kWait)), burst) << "client " << i;
}

TEST(ChatServer, RepliesCarryTheServerHeaderAndTheLineBytesUnchanged) {
    TServerOptions options = FastOptions();
    options.token = "abcde";
    TTestServer server(options);
    TChatTestClient client(server.Port());
    // Hangul in code page 949 and a colour in the integer reader's hexadecimal form.
    const std::string line = "\xC7\xD1\xB1\xDB  with blanks  ";
    ASSERT_TRUE(client.SendLine(line, "$0000FF"));
    const auto fields = client.NextPayload(Within(kWait));
    ASSERT_TRUE(fields);
    EXPECT_EQ(*fields, (std::vector<std::string>{"A", "S", "127.0.0.1", "abcde", "0.0.0.0",
                                                 "REPLY_PUBLIC_MESSAGE", line, "$0000FF"}));
    ASSERT_TRUE(client.Send(ClientFrame(kRequestChatInfo, {})));
    const auto info = client.NextPayload(Within(kWait));
    ASSERT_TRUE(info);
    EXPECT_EQ(*info, (std::vector<std::string>{"A", "S", "127.0.0.1", "abcde", "0.0.0.0",
                                               "REPLY_CHAT_INFO", "1"}));
}

TEST(ChatServer, PayloadsThatAreNoValidLineAreIgnored) {
    TServerOptions options = FastOptions();
    options.limits.maxLineBytes = 40;
    options.limits.maxColourBytes = 10;
    TTestServer server(options);
    TChatTestClient client(server.Port());
    const std::string longest(40, 'x');
    struct TCase {
        std::string frame;
        std::string relayedLine; // empty: nothing comes back
    };
    const std::vector<TCase> cases = {
        {BuildFrame(JoinFields({"A", "S", "x", "y", "REQUEST_PUBLIC_MESSAGE"})), ""},
        {ClientFrame("REQUEST_PUBLIC_MESSAGE", {"one argument"}), ""},
        {ClientFrame("REQUEST_PUBLIC_MESSAGE", {"three", "0", "arguments"}), ""},
        {ClientFrame("REQUEST_PRIVATE_MESSAGE", {"unknown", "0"}), ""},
        {ClientFrame("request_public_message", {"case matters", "0"}), ""},
        {ClientFrame("REQUEST_CHAT_INFO", {"argument"}), ""},
        {ClientFrame(" \tREQUEST_PUBLIC_MESSAGE\r\n", {"trimmed name", "0"}), "trimmed name"},
        {ClientFrame("REQUEST_PUBLIC_MESSAGE", {longest, "0"}), longest},
        {ClientFrame("REQUEST_PUBLIC_MESSAGE", {longest + "y", "0"}), ""},
        {ClientFrame("REQUEST_PUBLIC_MESSAGE", {"colour at limit", "1234567890"}),
         "colour at limit"},
        {ClientFrame("REQUEST_PUBLIC_MESSAGE", {"colour too long", "12345678901"}), ""},
        {ClientFrame("REQUEST_PUBLIC_MESSAGE", {" ", ""}), " "},
    };
    std::vector<std::string> expected;
    for (const TCase& c : cases) {
        ASSERT_TRUE(client.Send(c.frame));
        if (!c.relayedLine.empty())
            expected.push_back(c.relayedLine);
    }
    // Lines come back in order, so a line relayed that should not be shows before this one.
    ASSERT_TRUE(client.SendLine("end"));
    expected.push_back("end");
    EXPECT_EQ(client.Lines(expected.size(), Within(kWait)), expected);
    EXPECT_EQ(client.AskCount(Within(kWait)), 1u);
}

TEST(ChatServer, CountsTheClientsAsTheyComeAndGo) {
    TTestServer server(FastOptions());
    TChatTestClient asker(server.Port());
    EXPECT_EQ(asker.AskCount(Within(kWait)), 1u);
    auto others = Connect(server, 5);
    EXPECT_EQ(asker.WaitForCount(6, Within(kWait)), 6u);
    others[1]->Close();
    others[3]->Close();
    EXPECT_EQ(asker.WaitForCount(4, Within(kWait)), 4u);
    TChatTestClient late(server.Port());
    EXPECT_EQ(late.WaitForCount(5, Within(kWait)), 5u);
    EXPECT_TRUE(server.WaitForLog("leave 127.0.0.1:", Within(kWait)));
}

TEST(ChatServer, DropsAClientThatSendsNoFramesAndServesTheOthers) {
    struct TCase {
        const char* name;
        std::string bytes;
        const char* reason;
    };
    // Just over the limit of bytes that are no frame; a frame declared larger than a chat line
    // needs, whose bytes keep coming; and a declared length the reassembly refuses outright,
    // which makes everything after it stray bytes.
    const std::vector<TCase> cases = {
        {"garbage", std::string(4097, 'g'), "sent bytes that are no frames"},
        {"large frame", "_LS*00100000" + std::string(9000, 'x'), "frame too large"},
        {"refused length", "_LS*99999999" + std::string(5000, 'x'),
         "sent bytes that are no frames"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TTestServer server(FastOptions());
        TChatTestClient good(server.Port());
        TChatTestClient bad(server.Port());
        ASSERT_EQ(good.WaitForCount(2, Within(kWait)), 2u);
        ASSERT_TRUE(bad.SendLine("before"));
        EXPECT_EQ(good.Lines(1, Within(kWait)), std::vector<std::string>{"before"});
        bad.Send(c.bytes);
        EXPECT_TRUE(bad.WaitClosed(Within(kWait)));
        EXPECT_TRUE(server.WaitForLog(std::string(": ") + c.reason, Within(kWait)));
        EXPECT_EQ(good.WaitForCount(1, Within(kWait)), 1u);
        ASSERT_TRUE(good.SendLine("after"));
        EXPECT_EQ(good.Lines(1, Within(kWait)), std::vector<std::string>{"after"});
    }
}

TEST(ChatServer, GarbageBelowTheLimitIsSkippedAndTheClientHeardAgain) {
    TTestServer server(FastOptions());
    TChatTestClient client(server.Port());
    ASSERT_TRUE(client.Send(std::string(1000, '\0') + "_LS*notanumber"));
    ASSERT_TRUE(client.SendLine("heard"));
    EXPECT_EQ(client.Lines(1, Within(kWait)), std::vector<std::string>{"heard"});
}

TEST(ChatServer, DropsAClientThatStopsReadingWithoutHoldingUpTheOthers) {
    TServerOptions options = FastOptions();
    options.limits.maxQueuedBytes = 64 * 1024;
    TTestServer server(options);
    TChatTestClient sender(server.Port());
    TChatTestClient reader(server.Port());
    TChatTestClient stalled(server.Port(), 4096);
    ASSERT_EQ(sender.WaitForCount(3, Within(kWait)), 3u);

    // The sender and the reader read on their own threads while the stalled client reads
    // nothing. The sender keeps at most a window of lines unread by the others, well inside
    // their queues, as a room of honest readers would; lines go on until the server gives up
    // on the stalled client.
    constexpr std::size_t kWindow = 40;
    std::mutex mutex;
    std::condition_variable progressed;
    std::size_t sentCount = 0;
    bool done = false;
    const auto readAll = [&](TChatTestClient& client, std::vector<std::string>& lines) {
        for (;;) {
            {
                const std::lock_guard lock(mutex);
                if (done && lines.size() == sentCount)
                    return;
            }
            auto more = client.Lines(1, Within(kWait));
            const std::lock_guard lock(mutex);
            if (more.empty()) {
                done = true; // dropped or stuck: let the sender see it and stop
                progressed.notify_all();
                return;
            }
            lines.push_back(more.front());
            progressed.notify_all();
        }
    };
    std::vector<std::string> senderLines;
    std::vector<std::string> readerLines;
    std::thread senderReads([&] { readAll(sender, senderLines); });
    std::thread readerReads([&] { readAll(reader, readerLines); });
    const std::string padding(400, 'p');
    bool dropped = false;
    for (std::size_t i = 0; i < 40000 && !dropped; ++i) {
        {
            std::unique_lock lock(mutex);
            progressed.wait(lock, [&] {
                return done ||
                       (senderLines.size() + kWindow > i && readerLines.size() + kWindow > i);
            });
            if (done)
                break;
        }
        if (!sender.SendLine(std::to_string(i) + padding))
            break;
        {
            const std::lock_guard lock(mutex);
            ++sentCount;
        }
        if (i % 100 == 99)
            dropped = server.WaitForLog("send queue full", Within(0ms));
    }
    {
        const std::lock_guard lock(mutex);
        done = true;
    }
    senderReads.join();
    readerReads.join();
    EXPECT_TRUE(server.WaitForLog("send queue full", Within(kWait)));
    ASSERT_EQ(readerLines.size(), sentCount) << testing::PrintToString(server.LogLines());
    EXPECT_EQ(senderLines, readerLines);
    for (std::size_t i = 0; i < readerLines.size(); ++i)
        ASSERT_EQ(readerLines[i], std::to_string(i) + padding);
    EXPECT_TRUE(stalled.WaitClosed(Within(kWait)));
    EXPECT_EQ(reader.WaitForCount(2, Within(kWait)), 2u);
}

TEST(ChatServer, DropsLinesOverTheRateAndAFloodingClient) {
    TServerOptions options = FastOptions();
    options.limits.linesPerSecond = 1;
    options.limits.lineBurst = 3;
    TTestServer server(options);
    TChatTestClient flooder(server.Port());
    TChatTestClient watcher(server.Port());
    ASSERT_EQ(watcher.WaitForCount(2, Within(kWait)), 2u);
    // The burst passes; what follows at once is over the rate, and far enough over it to use
    // up the strikes (five bursts' worth).
    std::string flood;
    for (int i = 0; i < 40; ++i)
        flood += ClientFrame(kRequestPublicMessage, {"flood " + std::to_string(i), "0"});
    flooder.Send(flood);
    EXPECT_TRUE(flooder.WaitClosed(Within(kWait)));
    EXPECT_TRUE(server.WaitForLog(": flooding", Within(kWait)));
    const auto lines = watcher.Lines(3, Within(kWait));
    EXPECT_EQ(lines, (std::vector<std::string>{"flood 0", "flood 1", "flood 2"}));
    EXPECT_EQ(watcher.WaitForCount(1, Within(kWait)), 1u);
}

TEST(ChatServer, ClosesAFrameLeftIncompleteAndKeepsQuietClients) {
    TServerOptions options = FastOptions();
    options.limits.frameTimeout = 300ms;
    TTestServer server(options);
    TChatTestClient quiet(server.Port());
    TChatTestClient talker(server.Port());
    ASSERT_TRUE(talker.SendLine("said"));
    ASSERT_EQ(quiet.Lines(1, Within(kWait)), std::vector<std::string>{"said"});
    const std::string frame = ClientFrame(kRequestPublicMessage, {"never finished", "0"});
    TChatTestClient halfFrame(server.Port());
    TChatTestClient halfHeader(server.Port());
    ASSERT_TRUE(halfFrame.Send(frame.substr(0, frame.size() / 2)));
    ASSERT_TRUE(halfHeader.Send(frame.substr(0, 7)));
    EXPECT_TRUE(halfFrame.WaitClosed(Within(kWait)));
    EXPECT_TRUE(halfHeader.WaitClosed(Within(kWait)));
    EXPECT_TRUE(server.WaitForLog(": frame not completed in time", Within(kWait)));
    // The other two have been quiet for longer than the time-out by now, and stay.
    EXPECT_EQ(quiet.WaitForCount(2, Within(kWait)), 2u);
    ASSERT_TRUE(talker.SendLine("still here"));
    EXPECT_EQ(quiet.Lines(1, Within(kWait)), std::vector<std::string>{"still here"});
}

TEST(ChatServer, CapsConnectionsPerAddressAndInAll) {
    TServerOptions options = FastOptions();
    options.maxPerAddress = 2;
    options.maxClients = 4;
    TTestServer server(options);
    std::vector<std::unique_ptr<TChatTestClient>> held;
    for (const char* source : {"127.0.0.1", "127.0.0.1"})
        held.push_back(std::make_unique<TChatTestClient>(server.Port(), 0, source));
    ASSERT_EQ(held[0]->WaitForCount(2, Within(kWait)), 2u);
    TChatTestClient thirdFromOne(server.Port(), 0, "127.0.0.1");
    EXPECT_TRUE(thirdFromOne.WaitClosed(Within(kWait)));
    EXPECT_TRUE(server.WaitForLog("too many connections from this address", Within(kWait)));

    for (const char* source : {"127.0.0.2", "127.0.0.2"})
        held.push_back(std::make_unique<TChatTestClient>(server.Port(), 0, source));
    ASSERT_EQ(held[0]->WaitForCount(4, Within(kWait)), 4u);
    TChatTestClient fifth(server.Port(), 0, "127.0.0.3");
    EXPECT_TRUE(fifth.WaitClosed(Within(kWait)));
    EXPECT_EQ(held[3]->AskCount(Within(kWait)), 4u);

    // A place that frees up is taken again, from the address that left it too.
    held[0]->Close();
    ASSERT_EQ(held[1]->WaitForCount(3, Within(kWait)), 3u);
    TChatTestClient again(server.Port(), 0, "127.0.0.1");
    EXPECT_EQ(again.AskCount(Within(kWait)), 4u);
}

// The program in a child process with a low descriptor limit; its log goes to a file.
class TServerProcess {
public:
    TServerProcess(rlim_t descriptors, const std::vector<std::string>& args) {
        char path[] = "/tmp/glimra-chat-server-XXXXXX";
        const int log = ::mkstemp(path);
        logPath_ = path;
        std::vector<std::string> all{GLIMRA_CHAT_SERVER_PROGRAM};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& arg : all)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        pid_ = ::fork();
        if (pid_ == 0) {
            // Only what is safe after fork in a threaded process, up to exec.
            const rlimit limit{descriptors, descriptors};
            ::setrlimit(RLIMIT_NOFILE, &limit);
            ::dup2(log, STDERR_FILENO);
            for (int fd = STDERR_FILENO + 1; fd < 4096; ++fd)
                ::close(fd);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(log);
    }
    ~TServerProcess() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
        ::unlink(logPath_.c_str());
    }
    TServerProcess(const TServerProcess&) = delete;
    TServerProcess& operator=(const TServerProcess&) = delete;

    // The first match of the pattern in the log, once there is one.
    std::optional<std::smatch> WaitForLog(const std::string& pattern, TDeadline deadline) {
        const std::regex wanted(pattern);
        while (std::chrono::steady_clock::now() < deadline) {
            std::ifstream file(logPath_);
            std::stringstream text;
            text << file.rdbuf();
            log_ = text.str();
            std::smatch match;
            if (std::regex_search(log_, match, wanted))
                return match;
            std::this_thread::sleep_for(20ms); // polling a file: nothing to wait on
        }
        return std::nullopt;
    }
    const std::string& LastLog() const { return log_; }

private:
    std::string logPath_;
    std::string log_;
    pid_t pid_ = -1;
};

TEST(ChatServer, RefusesTheNewestWhenDescriptorsRunShort) {
    struct TCase {
        const char* name;
        std::vector<std::string> args;
        const char* refusal;
    };
    // By default the server takes no more clients than its descriptors allow; told to take
    // more, it runs out of descriptors and refuses with its spare one.
    const std::vector<TCase> cases = {
        {"default cap", {}, "server full"},
        {"cap above the descriptors", {"--max-clients", "1000"}, "out of descriptors"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args{"--listen", "127.0.0.1:0", "--max-per-address", "1000"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        TServerProcess server(48, args);
        const auto listening = server.WaitForLog("listening on 127.0.0.1:([0-9]+)", Within(kWait));
        ASSERT_TRUE(listening) << server.LastLog();
        const auto port = static_cast<std::uint16_t>(std::stoi((*listening)[1].str()));

        std::vector<std::unique_ptr<TChatTestClient>> served;
        std::size_t refused = 0;
        for (int i = 0; i < 60; ++i) {
            auto client = std::make_unique<TChatTestClient>(port);
            // Served clients are answered; refused ones see the connection end at once.
            if (client->AskCount(Within(kWait)) == served.size() + 1)
                served.push_back(std::move(client));
            else
                ++refused;
        }
        EXPECT_GE(served.size(), 10u);
        EXPECT_EQ(served.size() + refused, 60u);
        EXPECT_TRUE(server.WaitForLog(c.refusal, Within(kWait))) << server.LastLog();

        // The room goes on, and descriptors that clients give back serve new clients.
        ASSERT_TRUE(served[0]->SendLine("still talking"));
        EXPECT_EQ(served.back()->Lines(1, Within(kWait)),
                  std::vector<std::string>{"still talking"});
        served.pop_back();
        ASSERT_EQ(served[0]->WaitForCount(served.size(), Within(kWait)), served.size());
        TChatTestClient late(port);
        EXPECT_EQ(late.AskCount(Within(kWait)), served.size() + 1);
    }
}

} // namespace
} // namespace glimra::test
