#include "chat/PacketManager.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

#include "chat/ChatFrame.h"

namespace glimra {
namespace {

constexpr std::string_view kPeer = "10.0.0.1";

// A manager that records what it delivers.
struct TRecorder {
    std::vector<std::string> payloads;
    TPacketManager manager{[this](std::string_view payload) { payloads.emplace_back(payload); }};

    void Feed(std::string_view chunk) { manager.Feed(kPeer, chunk); }
};

// Sample frames: a plain one, one whose payload holds the marker, an empty one, and one of
// code page 949 bytes.
const std::vector<std::string>& SamplePayloads() {
    static const std::vector<std::string> payloads = {
        "A\x01S\x01x\x01y\x01z\x01REPLY_CHAT_INFO\x01"
        "3",
        "look: _LS*00000005 is no frame",
        "",
        "\xB0\xA1\xB3\xAA",
    };
    return payloads;
}

std::string Stream(const std::vector<std::string>& payloads) {
    std::string stream;
    for (const std::string& payload : payloads)
        stream += BuildFrame(payload);
    return stream;
}

// Where each frame of the sample stream ends.
std::vector<std::size_t> FrameEnds(const std::vector<std::string>& payloads) {
    std::vector<std::size_t> ends;
    std::size_t at = 0;
    for (const std::string& payload : payloads)
        ends.push_back(at += kFrameHeaderSize + payload.size());
    return ends;
}

std::size_t FramesEndedBy(const std::vector<std::size_t>& ends, std::size_t fed) {
    std::size_t count = 0;
    for (std::size_t end : ends)
        count += end <= fed ? 1 : 0;
    return count;
}

// Every cut into three chunks, the cut points anywhere (inside the marker, inside the length
// field, between frames): each frame is delivered exactly when its last byte arrives.
TEST(PacketManagerTest, EverySplitDeliversEachFrameWhenItsLastByteArrives) {
    const std::string stream = Stream(SamplePayloads());
    const std::vector<std::size_t> ends = FrameEnds(SamplePayloads());
    for (std::size_t first = 0; first <= stream.size(); ++first) {
        for (std::size_t second = first; second <= stream.size(); ++second) {
            TRecorder r;
            r.Feed(stream.substr(0, first));
            ASSERT_EQ(r.payloads.size(), FramesEndedBy(ends, first)) << first << "/" << second;
            r.Feed(stream.substr(first, second - first));
            ASSERT_EQ(r.payloads.size(), FramesEndedBy(ends, second)) << first << "/" << second;
            r.Feed(stream.substr(second));
            ASSERT_EQ(r.payloads, SamplePayloads()) << first << "/" << second;
            ASSERT_EQ(r.manager.SkippedBytes(), 0u);
            ASSERT_EQ(r.manager.PendingBytes(kPeer), 0u);
        }
    }
}

TEST(PacketManagerTest, ByteByByteAndAllAtOnceGiveTheSameFrames) {
    const std::string stream = Stream(SamplePayloads());
    TRecorder bytewise;
    for (char c : stream)
        bytewise.Feed(std::string_view(&c, 1));
    TRecorder whole;
    whole.Feed(stream);
    EXPECT_EQ(bytewise.payloads, SamplePayloads());
    EXPECT_EQ(whole.payloads, SamplePayloads());
}

// Bytes that are no frame, before, between and after good frames: the good frames still come
// through, in order, whatever the split, and the bad bytes are counted as skipped.
TEST(PacketManagerTest, GarbageIsSkippedAndTheFramesAroundItAreDelivered) {
    const struct {
        const char* name;
        std::string garbage;
    } cases[] = {
        {"stray text", "hello there"},
        {"part of a marker", "_LS"},
        {"marker with a non-numeric length", "_LS*abcdefgh"},
        {"marker with a length beyond the limit", "_LS*99999999"},
        {"marker with a short length field", "_LS*0003"},
        {"one byte", "\x01"},
    };
    const std::string a = BuildFrame("first"), b = BuildFrame("second");
    for (const auto& c : cases) {
        const std::string stream = c.garbage + a + c.garbage + b + c.garbage;
        for (std::size_t cut = 0; cut <= stream.size(); ++cut) {
            TRecorder r;
            r.Feed(stream.substr(0, cut));
            r.Feed(stream.substr(cut));
            ASSERT_EQ(r.payloads, (std::vector<std::string>{"first", "second"}))
                << c.name << " cut at " << cut;
            // What trails the last frame may still be the start of one; nothing else is kept.
            ASSERT_LE(r.manager.PendingBytes(kPeer), c.garbage.size()) << c.name;
            ASSERT_EQ(r.manager.SkippedBytes() + r.manager.PendingBytes(kPeer),
                      3 * c.garbage.size())
                << c.name << " cut at " << cut;
        }
    }
}

TEST(PacketManagerTest, WrongDeclaredLengthsCostOnlyTheFramesInvolved) {
    // Declared shorter than sent: the frame ends where it says, the surplus is skipped.
    TRecorder shorter;
    shorter.Feed("_LS*00000003abcdef" + BuildFrame("next"));
    EXPECT_EQ(shorter.payloads, (std::vector<std::string>{"abc", "next"}));
    EXPECT_EQ(shorter.manager.SkippedBytes(), 3u);

    // Declared longer than sent: it takes the following frame's first bytes, the rest of that
    // frame is skipped, and the frame after it is delivered.
    TRecorder longer;
    longer.Feed("_LS*00000008abc" + BuildFrame("lost") + BuildFrame("kept"));
    ASSERT_EQ(longer.payloads.size(), 2u);
    EXPECT_EQ(longer.payloads[0], "abc_LS*0");
    EXPECT_EQ(longer.payloads[1], "kept");
}

TEST(PacketManagerTest, LargestFrameIsHeldUntilCompleteAndOneByteMoreIsRefused) {
    const std::string payload(kMaxFramePayload, 'x');
    TRecorder r;
    const std::string frame = BuildFrame(payload);
    r.Feed(frame.substr(0, frame.size() - 1));
    EXPECT_TRUE(r.payloads.empty());
    EXPECT_EQ(r.manager.PendingBytes(kPeer), frame.size() - 1);
    r.Feed(frame.substr(frame.size() - 1));
    ASSERT_EQ(r.payloads.size(), 1u);
    EXPECT_EQ(r.payloads[0].size(), kMaxFramePayload);

    TRecorder over;
    over.Feed(std::string("_LS*") + MakeLengthField(kMaxFramePayload + 1) + "abc");
    over.Feed(BuildFrame("after"));
    EXPECT_EQ(over.payloads, std::vector<std::string>{"after"});
    EXPECT_EQ(over.manager.PendingBytes(kPeer), 0u);
}

TEST(PacketManagerTest, PeersHaveTheirOwnBuffers) {
    TRecorder r;
    const std::string a = BuildFrame("from a"), b = BuildFrame("from b");
    r.manager.Feed("10.0.0.1", a.substr(0, 5));
    r.manager.Feed("10.0.0.2", b.substr(0, 9));
    r.manager.Feed("10.0.0.1", a.substr(5));
    r.manager.Feed("10.0.0.2", b.substr(9));
    EXPECT_EQ(r.payloads, (std::vector<std::string>{"from a", "from b"}));
}

TEST(PacketManagerTest, StopInsideADeliveryDropsTheRestOfTheChunk) {
    std::vector<std::string> payloads;
    TPacketManager* self = nullptr;
    TPacketManager manager([&](std::string_view payload) {
        payloads.emplace_back(payload);
        self->Stop();
    });
    self = &manager;
    manager.Feed(kPeer, BuildFrame("one") + BuildFrame("two"));
    manager.Feed(kPeer, BuildFrame("three"));
    EXPECT_EQ(payloads, std::vector<std::string>{"one"});
}

TEST(PacketManagerTest, AnErrorOutOfTheDeliveryCostsOnlyThatFrame) {
    std::vector<std::string> payloads;
    TPacketManager manager([&](std::string_view payload) {
        if (payload == "bad")
            throw std::runtime_error("handler failed");
        payloads.emplace_back(payload);
    });
    const std::string frames = BuildFrame("one") + BuildFrame("bad") + BuildFrame("two");
    manager.Feed(kPeer, frames.substr(0, 5));
    manager.Feed(kPeer, frames.substr(5));
    manager.Feed(kPeer, BuildFrame("three"));
    EXPECT_EQ(payloads, (std::vector<std::string>{"one", "two", "three"}));
}

} // namespace
} // namespace glimra
