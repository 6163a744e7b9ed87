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
    void SetRunning(bool on) override { running = on; }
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

TEST(CommRegulationTest, OneChunkPerTickOldestFirstAndTheTimerOnlyWhileQueued) {
    TScene s;
    EXPECT_FALSE(s.timer.running);
    s.regulation->Enqueue(BuildFrame("one"), "p");
    s.regulation->Enqueue(BuildFrame("two"), "p");
    s.regulation->Enqueue(BuildFrame("three"), "p");
    EXPECT_TRUE(s.timer.running);
    EXPECT_TRUE(s.payloads.empty());
    const std::vector<std::string> expected = {"one", "two", "three"};
    for (std::size_t tick = 1; tick <= 3; ++tick) {
        s.regulation->Tick();
        EXPECT_EQ(s.payloads, std::vector<std::string>(expected.begin(), expected.begin() + tick));
    }
    EXPECT_FALSE(s.timer.running);
    s.regulation->Tick(); // a late tick with nothing queued does nothing
    EXPECT_EQ(s.payloads.size(), 3u);
}

TEST(CommRegulationTest, TimerIsOffWhileAChunkIsHandled) {
    TScene s;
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
