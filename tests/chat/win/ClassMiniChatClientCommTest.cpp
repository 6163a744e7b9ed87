#include "chat/win/ClassMiniChatClientComm.h"

#include "chat/ChatFrame.h"
#include "common/Cp949.h"
#include "support/win/LoopbackPeer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace glimra {
namespace {

using test::PumpUntil;
using test::ReadAvailable;
using test::SendAll;
using test::TLoopbackListener;

using TLine = std::pair<std::string, std::string>; // text, colour text

// What the display and the notices were asked, in order, for the tests that look at batches.
using TEventLog = std::vector<std::string>;

class TRecordingDisplay : public TChatDisplayPort {
public:
    void AppendChatLine(const std::string& line, const std::string& colourText) override {
        lines.emplace_back(line, colourText);
        events.push_back(line);
    }
    void BeginLines() override { events.emplace_back("begin"); }
    void EndLines() override { events.emplace_back("end"); }
    std::vector<TLine> lines;
    TEventLog events;
};

class TRecordingNotices : public TChatNoticePort {
public:
    explicit TRecordingNotices(TEventLog& events) : events_(events) {}
    void ShowMessage(const std::string& text) override {
        events_.push_back("notice");
        shown.push_back(text);
        // Stands for the modal message's own loop, which runs while the user reads.
        if (whileShown)
            whileShown();
    }
    std::vector<std::string> shown;
    std::function<void()> whileShown;

private:
    TEventLog& events_;
};

constexpr const char* kToken = "tokna";

// A frame as the server sends it: its own header fields, the command and its arguments.
std::string ServerFrame(const std::vector<std::string>& commandAndArguments) {
    std::vector<std::string_view> fields = {"A", "S", "10.0.0.1", "srvtk", "0.0.0.0"};
    fields.insert(fields.end(), commandAndArguments.begin(), commandAndArguments.end());
    return BuildFrame(JoinFields(fields));
}

std::string ChatLineFrame(const std::string& utf8Line, const std::string& colour) {
    return ServerFrame({std::string(kReplyPublicMessage), Utf8ToCp949(utf8Line), colour});
}

class ChatClientCommTest : public testing::Test {
protected:
    std::unique_ptr<TMiniChatClientComm> NewComm() {
        return std::make_unique<TMiniChatClientComm>(kToken, display, notices);
    }

    // A connection object connected to the listener, and the server's end of it.
    void Join() {
        comm = NewComm();
        comm->Connect("127.0.0.1", listener.Port());
        peer = listener.Accept();
        ASSERT_TRUE(peer);
        ASSERT_TRUE(PumpUntil([&] { return comm->ConnState() != TConnState::Connecting; }));
        ASSERT_EQ(comm->ConnState(), TConnState::Connected);
    }

    // Waits until the connection object has read count chunks, handing none of them on.
    void AwaitQueued(std::size_t count) {
        ASSERT_TRUE(PumpUntil([&] { return comm->Regulation().Queued() >= count; }, false));
        ASSERT_EQ(comm->Regulation().Queued(), count);
    }

    // Everything the server's end has received until the client's end went away.
    std::string ReadUntilEnd() {
        std::string bytes;
        EXPECT_TRUE(PumpUntil([&] {
            const test::TPeerRead read = ReadAvailable(peer.get());
            bytes += read.bytes;
            return read.ended;
        }));
        return bytes;
    }

    TLoopbackListener listener;
    TRecordingDisplay display;
    TRecordingNotices notices{display.events};
    std::unique_ptr<TMiniChatClientComm> comm;
    TSocketHolder peer;
};

TEST_F(ChatClientCommTest, JoinsAndSendsCommandsWithTheLocalAddress) {
    comm = NewComm();
    EXPECT_EQ(comm->ConnState(), TConnState::Connecting);
    EXPECT_EQ(comm->LocalAddress(), "");
    comm->Connect("127.0.0.1", listener.Port());
    peer = listener.Accept();
    ASSERT_TRUE(peer);
    ASSERT_TRUE(PumpUntil([&] { return comm->ConnState() != TConnState::Connecting; }));
    EXPECT_EQ(comm->ConnState(), TConnState::Connected);
    EXPECT_EQ(comm->LocalAddress(), "127.0.0.1");

    const std::string line = Utf8ToCp949("안녕하세요");
    comm->SendCommand(JoinFields({kRequestPublicMessage, line, "255"}));
    comm->SendCommand(kRequestChatInfo);
    const std::string expected =
        BuildFrame(JoinFields(
            {"A", "S", "127.0.0.1", kToken, "0.0.0.0", kRequestPublicMessage, line, "255"})) +
        BuildFrame(JoinFields({"A", "S", "127.0.0.1", kToken, "0.0.0.0", kRequestChatInfo}));

    // Leaving ends the connection: the server has everything, and nothing comes after it.
    comm->Disconnect();
    EXPECT_EQ(comm->ConnState(), TConnState::Closed);
    comm->SendCommand(kRequestChatInfo);
    EXPECT_EQ(ReadUntilEnd(), expected);
    EXPECT_TRUE(notices.shown.empty());
}

// Whatever keeps the connection from being made ends as Closed, and the page that waits says
// so itself: nothing here shows a message.
TEST_F(ChatClientCommTest, FailedJoinsEndClosedWithoutANotice) {
    struct TCase {
        std::string address;
        std::uint16_t port;
    };
    const TCase cases[] = {
        {"127.0.0.1", TLoopbackListener::RefusingPort()},
        {"localhost", listener.Port()},
        {"127.0.0", listener.Port()},
        {"", listener.Port()},
    };
    for (const TCase& c : cases) {
        comm = NewComm();
        comm->Connect(c.address, c.port);
        ASSERT_TRUE(PumpUntil([&] { return comm->ConnState() != TConnState::Connecting; }))
            << c.address;
        EXPECT_EQ(comm->ConnState(), TConnState::Closed) << c.address;
        EXPECT_EQ(comm->LocalAddress(), "") << c.address;
        // A closed object is never connected again.
        comm->Connect("127.0.0.1", listener.Port());
        EXPECT_EQ(comm->ConnState(), TConnState::Closed) << c.address;
    }
    EXPECT_TRUE(notices.shown.empty());
    EXPECT_TRUE(display.lines.empty());
}

// Every move of the state is told once, after it happened; the one told may let go of the
// object from inside (the page releasing a connection that the server closed).
TEST_F(ChatClientCommTest, TellsEachMoveOfItsStateOnce) {
    std::vector<TConnState> told;
    const auto watched = [&] {
        comm = NewComm();
        comm->OnStateChanged = [&] { told.push_back(comm->ConnState()); };
    };
    watched();
    comm->Connect("127.0.0.1", TLoopbackListener::RefusingPort());
    ASSERT_TRUE(PumpUntil([&] { return comm->ConnState() == TConnState::Closed; }));
    watched();
    comm->Connect("localhost", listener.Port()); // cannot even start
    watched();
    comm->Connect("127.0.0.1", listener.Port());
    peer = listener.Accept();
    ASSERT_TRUE(PumpUntil([&] { return comm->ConnState() == TConnState::Connected; }));
    comm->Disconnect();
    comm->Disconnect();
    EXPECT_EQ(told, (std::vector<TConnState>{TConnState::Closed, TConnState::Closed,
                                             TConnState::Connected, TConnState::Closed}));

    Join();
    comm->OnStateChanged = [&] { comm.reset(); };
    peer.reset();
    ASSERT_TRUE(PumpUntil([&] { return !comm; }));
}

// The server's frames, cut at awkward places (inside the marker, inside the length field,
// between two frames) and read as separate chunks, come out as the lines they hold, in order.
TEST_F(ChatClientCommTest, FramesSplitOverSeveralReadsBecomeLinesInOrder) {
    Join();
    const std::string first = ChatLineFrame("첫째 줄", "255");
    const std::string second = ChatLineFrame("둘째", "$005353FF");
    const std::string stream = first + second + ServerFrame({std::string(kReplyChatInfo), "3"});
    const std::size_t cuts[] = {
        2, 7, 40, first.size(), first.size() + second.size() + 3, stream.size() - 5, stream.size()};
    std::size_t from = 0;
    std::size_t chunks = 0;
    for (const std::size_t cut : cuts) {
        ASSERT_TRUE(SendAll(peer.get(), stream.substr(from, cut - from)));
        from = cut;
        AwaitQueued(++chunks);
    }
    ASSERT_TRUE(PumpUntil([&] { return display.lines.size() >= 3; }));
    const std::vector<TLine> expected = {
        {"첫째 줄", "255"}, {"둘째", "$005353FF"}, {"### MiniChat User Count = 3 ###", "0"}};
    EXPECT_EQ(display.lines, expected);
    EXPECT_TRUE(notices.shown.empty());
}

// Hands out the next tick of the pacing timer, as the message loop would.
bool DispatchOneTick() {
    MSG tick{};
    if (!PumpUntil([&] { return PeekMessageW(&tick, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE); },
                   false))
        return false;
    DispatchMessageW(&tick);
    return true;
}

// Nothing is handed on from the read itself: a tick hands on what waits, oldest first.
TEST_F(ChatClientCommTest, TicksHandOnTheReadsOldestFirst) {
    Join();
    const std::vector<std::string> lines = {"하나", "둘", "셋"};
    for (std::size_t i = 0; i < lines.size(); ++i) {
        ASSERT_TRUE(SendAll(peer.get(), ChatLineFrame(lines[i], "0")));
        AwaitQueued(i + 1);
    }
    EXPECT_TRUE(display.lines.empty());
    while (comm->Regulation().Queued() > 0)
        ASSERT_TRUE(DispatchOneTick());
    std::vector<std::string> shown;
    for (const TLine& line : display.lines)
        shown.push_back(line.first);
    EXPECT_EQ(shown, lines);
}

std::vector<std::string> NumberedLines(std::size_t count) {
    std::vector<std::string> lines;
    for (std::size_t i = 1; i <= count; ++i)
        lines.push_back("(방) 줄 번호 " + std::to_string(i) + " 입니다");
    return lines;
}

std::string FramesOf(const std::vector<std::string>& lines) {
    std::string stream;
    for (const std::string& line : lines)
        stream += ChatLineFrame(line, "0");
    return stream;
}

std::vector<std::string> TextsOf(const std::vector<TLine>& lines) {
    std::vector<std::string> texts;
    for (const TLine& line : lines)
        texts.push_back(line.first);
    return texts;
}

// A room that says its last lines and closes: every line is shown, in order, before the
// connection counts as closed (and the page, told so, lets go of it at once).
TEST_F(ChatClientCommTest, ARoomThatClosesIsHeardToItsLastLine) {
    const struct {
        const char* name;
        std::size_t lines;
    } cases[] = {
        {"one line", 1},
        {"a hundred lines", 100},
        {"more than the pacing holds at once", 1500},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        display.lines.clear();
        Join();
        std::size_t shownAtClose = 0;
        comm->OnStateChanged = [&] {
            shownAtClose = display.lines.size();
            comm.reset();
        };
        const std::vector<std::string> lines = NumberedLines(c.lines);
        ASSERT_TRUE(SendAll(peer.get(), FramesOf(lines)));
        peer.reset();
        ASSERT_TRUE(PumpUntil([&] { return !comm; }));
        EXPECT_EQ(shownAtClose, lines.size());
        EXPECT_EQ(TextsOf(display.lines), lines);
    }
    EXPECT_TRUE(notices.shown.empty());
}

// A room that sends without pause is read no faster than its lines are handled: the bytes read
// and not yet handled stay within the pacing's bound, the rest waits in the system, and every
// line still arrives, in order.
TEST_F(ChatClientCommTest, AFloodIsReadNoFasterThanItIsHandled) {
    Join();
    const std::vector<std::string> lines = NumberedLines(40000);
    const std::string stream = FramesOf(lines);
    ASSERT_GT(stream.size(), 16 * kChatQueuedBytesBound);
    std::size_t sent = 0;
    std::size_t mostQueued = 0;
    ASSERT_TRUE(PumpUntil(
        [&] {
            mostQueued = std::max(mostQueued, comm->Regulation().QueuedBytes());
            while (sent < stream.size()) {
                const int took =
                    send(peer.get(), stream.data() + sent,
                         static_cast<int>(std::min<std::size_t>(stream.size() - sent, 65536)), 0);
                if (took <= 0)
                    break;
                sent += static_cast<std::size_t>(took);
            }
            return display.lines.size() >= lines.size();
        },
        true, std::chrono::seconds(120)));
    EXPECT_LE(mostQueued, kChatQueuedBytesBound);
    EXPECT_GT(mostQueued, 0u);
    EXPECT_EQ(TextsOf(display.lines), lines);
}

// The lines of one chunk are painted together; a notice among them is shown with the display
// painting, and the rest of the chunk is batched again.
TEST_F(ChatClientCommTest, LinesOfOneChunkComeInOneBatch) {
    Join();
    ASSERT_TRUE(SendAll(peer.get(), ChatLineFrame("하나", "0") + ChatLineFrame("둘", "0")));
    AwaitQueued(1);
    ASSERT_TRUE(DispatchOneTick());
    EXPECT_EQ(display.events, (TEventLog{"begin", "하나", "둘", "end"}));

    display.events.clear();
    ASSERT_TRUE(SendAll(peer.get(), ChatLineFrame("셋", "0") + BuildFrame("not a payload") +
                                        ChatLineFrame("넷", "0")));
    AwaitQueued(1);
    ASSERT_TRUE(DispatchOneTick());
    EXPECT_EQ(display.events, (TEventLog{"begin", "셋", "end", "notice", "begin", "넷", "end"}));
}

// After the server ends the connection (politely or not) the object is Closed, nobody is told,
// and a later send neither reaches anyone nor fails.
TEST_F(ChatClientCommTest, ServerLeavingEndsClosedAndLaterSendsGoNowhere) {
    enum class TEnd { kHalfClose, kClose, kReset };
    for (const TEnd end : {TEnd::kHalfClose, TEnd::kClose, TEnd::kReset}) {
        SCOPED_TRACE(static_cast<int>(end));
        Join();
        if (end == TEnd::kHalfClose)
            shutdown(peer.get(), SD_SEND);
        else if (end == TEnd::kClose)
            peer.reset();
        else
            test::ResetConnection(peer);
        ASSERT_TRUE(PumpUntil([&] { return comm->ConnState() == TConnState::Closed; }));
        EXPECT_NO_THROW(comm->SendCommand(kRequestChatInfo));
        // The server's end still reads: it sees the client's close and not one byte before it.
        if (end == TEnd::kHalfClose) {
            EXPECT_EQ(ReadUntilEnd(), "");
        }
    }
    EXPECT_TRUE(notices.shown.empty());
    EXPECT_TRUE(display.lines.empty());
}

// The user leaves while the packet-analysis message is up: the connection object goes from
// inside its own delivery. What it still had queued is dropped, and nothing runs on after it.
TEST_F(ChatClientCommTest, LeavingFromInsideADeliveryDropsTheRest) {
    Join();
    notices.whileShown = [&] {
        ASSERT_TRUE(SendAll(peer.get(), ChatLineFrame("늦은 줄", "0")));
        // The read is queued, and not handed on while this chunk is being handled.
        ASSERT_TRUE(PumpUntil([&] { return comm->Regulation().Queued() == 1; }));
        comm.reset();
    };
    ASSERT_TRUE(SendAll(peer.get(), BuildFrame("not a payload")));
    ASSERT_TRUE(PumpUntil([&] { return !comm; }));
    EXPECT_EQ(notices.shown, std::vector<std::string>{std::string(kPacketAnalysisFailed)});
    // The server sees the connection end; by then any stray tick would have run.
    EXPECT_EQ(ReadUntilEnd(), "");
    EXPECT_TRUE(display.lines.empty());
}

} // namespace
} // namespace glimra
