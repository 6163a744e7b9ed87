#include "chat/CommRegulation.h"

#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "chat/ChatFrame.h"

namespace glimra {
namespace {

struct TFakeTimer : TPacingTimer {
    bool running = false;
    // How many pieces a slice takes before it is over; none: the slice never ends early.
    int piecesPerSlice = 0;
    int asked = 0;
    void SetRunning(bool on) override { running = on; }
    bool SliceOver() override { return piecesPerSlice > 0 && ++asked % piecesPerSlice == 0; }
};

struct TScene {
    TFakeTimer timer;
    std::vector<std::string> payloads;
    std::function<void()> onDelivery;
    std::unique_ptr<TCommRegulation> regulation =
        std::make_unique<TCommRegulation>(timer, [this](std::string_view payload) {
            payloads.emplace_back(payload);
            if (onDelivery)
                onDelivery();
        });
};

// A frame of exactly one piece, numbered.
std::string PieceFrame(int number) {
    const std::string head = std::to_string(number) + ":";
    return BuildFrame(head +
                      std::string(kChatFeedPieceBytes - kFrameHeaderSize - head.size(), 'x'));
}

TEST(CommRegulationTest, ATickFeedsOneSliceOldestFirstAndTheTimerRunsOnlyWhileQueued) {
    TScene s;
    s.timer.piecesPerSlice = 2;
    EXPECT_FALSE(s.timer.running);
    s.regulation->Enqueue(PieceFrame(1) + PieceFrame(2) + PieceFrame(3), "p");
    s.regulation->Enqueue(PieceFrame(4), "p");
    s.regulation->Enqueue(PieceFrame(5), "p");
    EXPECT_TRUE(s.timer.running);
    EXPECT_TRUE(s.payloads.empty());
    EXPECT_EQ(s.regulation->QueuedBytes(), 5 * kChatFeedPieceBytes);
    // A slice ends inside a chunk as well as between chunks.
    const std::size_t afterTick[] = {2, 4, 5};
    for (const std::size_t delivered : afterTick) {
        s.regulation->Tick();
        ASSERT_EQ(s.payloads.size(), delivered);
        EXPECT_EQ(s.regulation->QueuedBytes(), (5 - delivered) * kChatFeedPieceBytes);
    }
    for (std::size_t i = 0; i < s.payloads.size(); ++i)
        EXPECT_EQ(s.payloads[i].substr(0, 2), std::to_string(i + 1) + ":");
    EXPECT_FALSE(s.timer.running);
    s.regulation->Tick(); // a late tick with nothing queued does nothing
    EXPECT_EQ(s.payloads.size(), 5u);
}

// A slice that is over at once still moves one piece: a room that never stops cannot stall the
// pacing, and a frame that spans many pieces arrives whole and in order.
TEST(CommRegulationTest, EveryTickFeedsOnePieceAtLeast) {
    TScene s;
    s.timer.piecesPerSlice = 1;
    const std::string big(10 * kChatFeedPieceBytes, 'b');
    s.regulation->Enqueue(BuildFrame(big) + BuildFrame("after"), "p");
    int ticks = 0;
    while (s.timer.running && ticks < 100) {
        s.regulation->Tick();
        ++ticks;
    }
    EXPECT_EQ(s.payloads, (std::vector<std::string>{big, "after"}));
    EXPECT_EQ(ticks, 11);
}

// The queue takes a bounded number of bytes: the reader sees no room while the bound is reached,
// and is told when a tick has made room again.
TEST(CommRegulationTest, RoomForBytesFollowsTheBoundAndTicksTellWhenThereIsRoom) {
    TScene s;
    s.timer.piecesPerSlice = 1;
    int told = 0;
    s.regulation->OnRoom = [&] { ++told; };
    EXPECT_EQ(s.regulation->RoomForBytes(), kChatQueuedBytesBound);
    std::string stream;
    int frames = 0;
    while (stream.size() < kChatQueuedBytesBound)
        stream += PieceFrame(++frames);
    s.regulation->Enqueue(stream, "p");
    EXPECT_EQ(s.regulation->RoomForBytes(), 0u);
    s.regulation->Tick();
    EXPECT_EQ(s.regulation->RoomForBytes(), kChatFeedPieceBytes);
    EXPECT_EQ(told, 1);
    while (s.timer.running)
        s.regulation->Tick();
    EXPECT_EQ(s.regulation->RoomForBytes(), kChatQueuedBytesBound);
    EXPECT_EQ(s.payloads.size(), static_cast<std::size_t>(frames));
    EXPECT_EQ(told, frames);
}

TEST(CommRegulationTest, TimerIsOffWhileAChunkIsHandled) {
    TScene s;
    s.timer.piecesPerSlice = 1;
    bool runningDuringDelivery = true;
    s.onDelivery = [&] {
        // A modal notice here would run the message loop: another chunk may arrive meanwhile.
        s.regulation->Enqueue(BuildFrame("later"), "p");
        runningDuringDelivery = s.timer.running;
    };
    s.regulation->Enqueue(BuildFrame("first"), "p");
    s.regulation->Tick();
    EXPECT_FALSE(runningDuringDelivery);
    EXPECT_TRUE(s.timer.running);
    s.onDelivery = nullptr;
    s.regulation->Tick();
    EXPECT_EQ(s.payloads, (std::vector<std::string>{"first", "later"}));
    EXPECT_FALSE(s.timer.running);
}

TEST(CommRegulationTest, DestroyDropsTheQueueAndStopsTheTimer) {
    TScene s;
    s.regulation->Enqueue(BuildFrame("never"), "p");
    s.regulation.reset();
    EXPECT_FALSE(s.timer.running);
    EXPECT_TRUE(s.payloads.empty());
}

TEST(CommRegulationTest, DestroyedFromInsideADeliveryDeliversNothingMore) {
    TScene s;
    s.onDelivery = [&] { s.regulation.reset(); };
    s.regulation->Enqueue(BuildFrame("one") + BuildFrame("two"), "p");
    s.regulation->Enqueue(BuildFrame("three"), "p");
    s.regulation->Tick();
    EXPECT_EQ(s.payloads, std::vector<std::string>{"one"});
    EXPECT_FALSE(s.timer.running);
}

TEST(CommRegulationTest, AnErrorOutOfTheHandlerLeavesThePacingRunning) {
    TScene s;
    s.timer.piecesPerSlice = 1;
    s.onDelivery = [] { throw std::runtime_error("handler failed"); };
    s.regulation->Enqueue(BuildFrame("one"), "p");
    s.regulation->Enqueue(BuildFrame("two"), "p");
    s.regulation->Tick();
    EXPECT_TRUE(s.timer.running);
    s.onDelivery = nullptr;
    s.regulation->Tick();
    EXPECT_EQ(s.payloads, (std::vector<std::string>{"one", "two"}));
    EXPECT_FALSE(s.timer.running);
}

} // namespace
} // namespace glimra
