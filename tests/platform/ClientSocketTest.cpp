#include "platform/ClientSocket.h"
#include "support/win/LoopbackPeer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace glimra {
namespace {

using test::PumpUntil;
using test::ReadAvailable;
using test::SendAll;
using test::TLoopbackListener;

// A socket whose events are written into one ordered log.
struct TLoggedSocket {
    TLoggedSocket() {
        socket.OnConnect = [this] { log.push_back("connect"); };
        socket.OnDisconnect = [this] { log.push_back("disconnect"); };
        socket.OnError = [this](int code) { log.push_back("error " + std::to_string(code)); };
        socket.OnRead = [this] { received += socket.ReceiveAvailable(); };
    }
    bool Logged(const std::string& entry) const {
        return std::find(log.begin(), log.end(), entry) != log.end();
    }
    TClientSocket socket;
    std::vector<std::string> log;
    std::string received;
};

// Every byte value, in a pattern that shows a lost, doubled or reordered piece.
std::string Pattern(std::size_t size, unsigned seed) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 131 + i / 251 + seed) & 0xFF);
    return bytes;
}

TEST(ClientSocketTest, ConnectsAndCarriesBytesBothWays) {
    TLoopbackListener listener;
    TLoggedSocket client;
    client.socket.Open("127.0.0.1", listener.Port());
    EXPECT_TRUE(client.socket.Active());
    TSocketHolder peer = listener.Accept();
    ASSERT_TRUE(peer);
    ASSERT_TRUE(PumpUntil([&] { return client.socket.Connected(); }));
    EXPECT_EQ(client.log, std::vector<std::string>{"connect"});
    EXPECT_EQ(client.socket.LocalAddress(), "127.0.0.1");
    EXPECT_EQ(client.socket.RemoteAddress(), "127.0.0.1");

    const std::string up = Pattern(100000, 1);
    client.socket.SendBytes(up);
    std::string atPeer;
    ASSERT_TRUE(PumpUntil([&] {
        atPeer += ReadAvailable(peer.get()).bytes;
        return atPeer.size() >= up.size();
    }));
    EXPECT_EQ(atPeer, up);

    const std::string down = Pattern(300000, 2);
    ASSERT_TRUE(SendAll(peer.get(), down));
    ASSERT_TRUE(PumpUntil([&] { return client.received.size() >= down.size(); }));
    EXPECT_EQ(client.received, down);
    EXPECT_EQ(client.log, std::vector<std::string>{"connect"});
}

// A peer that does not read while we send a lot: what the system cannot take waits in our
// queue, and once the peer reads, every byte arrives, in order.
TEST(ClientSocketTest, KeepsWhatTheSocketCannotTakeAndSendsItLater) {
    TLoopbackListener listener;
    TLoggedSocket client;
    client.socket.Open("127.0.0.1", listener.Port());
    TSocketHolder peer = listener.Accept();
    ASSERT_TRUE(peer);
    ASSERT_TRUE(PumpUntil([&] { return client.socket.Connected(); }));

    constexpr std::size_t kBlock = 64 * 1024;
    std::string sent;
    unsigned blocks = 0;
    while (client.socket.QueuedBytes() == 0 && blocks < 2048) {
        const std::string block = Pattern(kBlock, blocks++);
        client.socket.SendBytes(block);
        sent += block;
    }
    ASSERT_GT(client.socket.QueuedBytes(), 0u) << "the system took " << sent.size() << " bytes";
    // More behind a full queue must go after it, not past it.
    for (unsigned i = 0; i < 8; ++i) {
        const std::string block = Pattern(kBlock / 3 + i, blocks++);
        client.socket.SendBytes(block);
        sent += block;
    }

    std::string atPeer;
    ASSERT_TRUE(PumpUntil([&] {
        atPeer += ReadAvailable(peer.get()).bytes;
        return atPeer.size() >= sent.size();
    }));
    EXPECT_EQ(atPeer.size(), sent.size());
    EXPECT_TRUE(atPeer == sent);
    EXPECT_EQ(client.socket.QueuedBytes(), 0u);
    EXPECT_EQ(client.log, std::vector<std::string>{"connect"});
}

// The peer's last words before it closes are read before the disconnect is reported.
TEST(ClientSocketTest, ReadsTheLastBytesBeforeReportingTheClose) {
    TLoopbackListener listener;
    TLoggedSocket client;
    client.socket.OnRead = [&] {
        client.log.push_back("read " + client.socket.ReceiveAvailable());
    };
    client.socket.Open("127.0.0.1", listener.Port());
    TSocketHolder peer = listener.Accept();
    ASSERT_TRUE(peer);
    ASSERT_TRUE(PumpUntil([&] { return client.socket.Connected(); }));
    ASSERT_TRUE(SendAll(peer.get(), "bye"));
    peer.reset();
    ASSERT_TRUE(PumpUntil([&] { return client.Logged("disconnect"); }));
    EXPECT_EQ(client.log, (std::vector<std::string>{"connect", "read bye", "disconnect"}));
    EXPECT_FALSE(client.socket.Active());
    EXPECT_FALSE(client.socket.Connected());
    // A closed socket takes nothing and reports nothing.
    client.socket.SendBytes("more");
    EXPECT_EQ(client.socket.QueuedBytes(), 0u);
    EXPECT_EQ(client.log.size(), 3u);
}

// A reader that takes a little at a time, or waits before it reads on, still gets every byte
// the peer sent before it closed, in order, and hears of the close only after the last of them.
TEST(ClientSocketTest, AReaderAtItsOwnPaceGetsEverythingSentBeforeTheClose) {
    const struct {
        const char* name;
        std::size_t perRead;
        bool skipEveryOther;
    } cases[] = {
        {"small reads", 1000, false},
        {"reads left for later", 4096, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TLoopbackListener listener;
        TLoggedSocket client;
        bool skip = false;
        // A read left for later is taken up by the next read of the reader's own.
        client.socket.OnRead = [&] {
            skip = c.skipEveryOther && !skip;
            if (!skip)
                client.received += client.socket.ReceiveAvailable(c.perRead);
        };
        client.socket.Open("127.0.0.1", listener.Port());
        TSocketHolder peer = listener.Accept();
        ASSERT_TRUE(peer);
        ASSERT_TRUE(PumpUntil([&] { return client.socket.Connected(); }));
        const std::string sent = Pattern(100000, 7);
        ASSERT_TRUE(SendAll(peer.get(), sent));
        peer.reset();
        ASSERT_TRUE(PumpUntil([&] {
            if (skip && client.socket.Active())
                client.received += client.socket.ReceiveAvailable(c.perRead);
            return client.Logged("disconnect");
        }));
        EXPECT_EQ(client.received.size(), sent.size());
        EXPECT_TRUE(client.received == sent);
        EXPECT_EQ(client.log, (std::vector<std::string>{"connect", "disconnect"}));
        EXPECT_FALSE(client.socket.Active());
    }
}

TEST(ClientSocketTest, ReportsARefusedConnection) {
    TLoggedSocket client;
    client.socket.Open("127.0.0.1", TLoopbackListener::RefusingPort());
    ASSERT_TRUE(PumpUntil([&] { return !client.log.empty(); }));
    EXPECT_EQ(client.log, std::vector<std::string>{"error " + std::to_string(WSAECONNREFUSED)});
    EXPECT_FALSE(client.socket.Active());
}

TEST(ClientSocketTest, RefusesWhatIsNoDottedAddress) {
    for (const char* address : {"", "localhost", "1.2.3", "256.0.0.1", "1.2.3.4.5", "::1"}) {
        TClientSocket socket;
        EXPECT_THROW(socket.Open(address, 30310), TSocketError) << address;
        EXPECT_FALSE(socket.Active()) << address;
    }
}

// Bytes given before the connection is made are dropped, not sent later out of order.
TEST(ClientSocketTest, SendsNothingBeforeTheConnection) {
    TLoopbackListener listener;
    TLoggedSocket client;
    client.socket.Open("127.0.0.1", listener.Port());
    client.socket.SendBytes("early");
    TSocketHolder peer = listener.Accept();
    ASSERT_TRUE(peer);
    ASSERT_TRUE(PumpUntil([&] { return client.socket.Connected(); }));
    client.socket.SendBytes("late");
    std::string atPeer;
    ASSERT_TRUE(PumpUntil([&] {
        atPeer += ReadAvailable(peer.get()).bytes;
        return atPeer.size() >= 4;
    }));
    EXPECT_EQ(atPeer, "late");
}

// A handler may end the socket's life; the event that called it then touches nothing more.
TEST(ClientSocketTest, SurvivesBeingDestroyedByItsHandler) {
    TLoopbackListener listener;
    auto socket = std::make_unique<TClientSocket>();
    std::string read;
    socket->OnRead = [&] {
        read = socket->ReceiveAvailable();
        socket.reset();
    };
    bool disconnected = false;
    socket->OnDisconnect = [&] { disconnected = true; };
    socket->Open("127.0.0.1", listener.Port());
    TSocketHolder peer = listener.Accept();
    ASSERT_TRUE(peer);
    // The last words and the close together: the read handler may run from either event.
    ASSERT_TRUE(SendAll(peer.get(), "end"));
    peer.reset();
    ASSERT_TRUE(PumpUntil([&] { return !socket; }));
    EXPECT_EQ(read, "end");
    EXPECT_FALSE(disconnected);
}

// Opening again drops the earlier connection and everything it still had to report.
TEST(ClientSocketTest, OpeningAgainLeavesTheEarlierConnection) {
    TLoopbackListener first;
    TLoopbackListener second;
    TLoggedSocket client;
    client.socket.Open("127.0.0.1", first.Port());
    TSocketHolder firstPeer = first.Accept();
    ASSERT_TRUE(firstPeer);
    client.socket.Open("127.0.0.1", second.Port());
    TSocketHolder secondPeer = second.Accept();
    ASSERT_TRUE(secondPeer);
    ASSERT_TRUE(SendAll(firstPeer.get(), "old"));
    ASSERT_TRUE(PumpUntil([&] { return client.socket.Connected(); }));
    ASSERT_TRUE(SendAll(secondPeer.get(), "new"));
    ASSERT_TRUE(PumpUntil([&] { return client.received.size() >= 3; }));
    EXPECT_EQ(client.received, "new");
    EXPECT_EQ(client.log, std::vector<std::string>{"connect"});
    // The first peer sees its connection end.
    ASSERT_TRUE(PumpUntil([&] { return ReadAvailable(firstPeer.get()).ended; }));
}

} // namespace
} // namespace glimra
