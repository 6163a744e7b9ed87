#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "ChatTestClient.h"
#include "chat/ChatFrame.h"
#include "chatserver/ClientIntake.h"

namespace glimra {
namespace {

using namespace std::chrono_literals;
using TClock = TClientIntake::TClock;

const TClock::time_point kStart = TClock::time_point{} + 1h;

// What the intake passed on, in order: "line:<text>:<colour>" and "count".
struct TRecord : TIntakeSink {
    std::vector<std::string> events;
    void OnLine(std::string_view line, std::string_view colour) override {
        events.push_back("line:" + std::string(line) + ":" + std::string(colour));
    }
    void OnCountQuery() override { events.push_back("count"); }
};

struct TOutcome {
    std::vector<std::string> events;
    std::optional<std::string> drop;
    bool operator==(const TOutcome&) const = default;
};

void PrintTo(const TOutcome& outcome, std::ostream* out) {
    *out << testing::PrintToString(outcome.events) << " drop " << outcome.drop.value_or("none");
}

// Feeds the bytes in chunks of the given size (0: all at once), all at one time.
TOutcome FeedInChunks(const TClientLimits& limits, std::string_view bytes, std::size_t size) {
    TClientIntake intake(limits, kStart);
    TRecord record;
    TOutcome outcome;
    if (size == 0)
        size = bytes.size() + 1;
    for (std::size_t at = 0; at < bytes.size() && !outcome.drop; at += size) {
        if (const auto drop = intake.Feed(bytes.substr(at, size), kStart, record))
            outcome.drop = std::string(*drop);
    }
    outcome.events = record.events;
    return outcome;
}

std::string Line(std::string_view text, std::string_view colour = "0") {
    return test::ClientFrame(kRequestPublicMessage, {text, colour});
}

TEST(ClientIntake, JudgesTheSameBytesAlikeHoweverTheyAreCut) {
    TClientLimits limits;
    limits.maxLineBytes = 20;
    limits.maxColourBytes = 4;
    limits.maxSkippedBytes = 100;
    limits.maxFrameBytes = 200;
    limits.linesPerSecond = 1;
    limits.lineBurst = 2;
    const std::string tooLarge = "_LS*00000300" + std::string(300, 'z');
    struct TCase {
        const char* name;
        std::string bytes;
        TOutcome expected;
    };
    const std::vector<TCase> cases = {
        {"lines and a query",
         Line("one", "$FF") + test::ClientFrame(kRequestChatInfo, {}) + Line("two"),
         {{"line:one:$FF", "count", "line:two:0"}, std::nullopt}},
        {"lines over the size limits are not passed on",
         Line(std::string(21, 'x')) + Line("colour", "12345") + Line(std::string(20, 'x')),
         {{"line:" + std::string(20, 'x') + ":0"}, std::nullopt}},
        {"stray bytes below the limit are skipped",
         std::string(60, 'g') + "_LS*nonsense" + Line("heard"),
         {{"line:heard:0"}, std::nullopt}},
        // The frame after the stray bytes is not passed on even when it came in the same read.
        {"stray bytes over the limit",
         std::string(101, 'g') + Line("unheard"),
         {{}, std::string(kDropNoFrames)}},
        {"a frame too large, whole or in pieces",
         Line("before") + tooLarge + Line("after"),
         {{"line:before:0"}, std::string(kDropFrameTooLarge)}},
        {"a frame too large that never ends",
         Line("before") + tooLarge.substr(0, 250),
         {{"line:before:0"}, std::string(kDropFrameTooLarge)}},
        // Two in the burst, then refused lines take strikes (five bursts' worth) until none are
        // left.
        {"a flood",
         [] {
             std::string flood;
             for (int i = 0; i < 20; ++i)
                 flood += Line("f" + std::to_string(i));
             return flood;
         }(),
         {{"line:f0:0", "line:f1:0"}, std::string(kDropFlooding)}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::size_t size : {0, 1, 2, 5, 13, 64}) {
            EXPECT_EQ(FeedInChunks(limits, c.bytes, size), c.expected) << "chunks of " << size;
        }
    }
}

TEST(ClientIntake, KnowsWhenTheFrameInProgressBegan) {
    const TClientLimits limits;
    TClientIntake intake(limits, kStart);
    TRecord record;
    const std::string first = Line("first");
    const std::string second = Line("second");
    struct TStep {
        std::string chunk;
        std::chrono::milliseconds at;
        std::optional<std::chrono::milliseconds> startedAt;
    };
    const std::vector<TStep> steps = {
        {"", 0ms, std::nullopt},
        // Half a frame, then more of it: the frame began with its first byte.
        {first.substr(0, 3), 100ms, 100ms},
        {first.substr(3, 10), 200ms, 100ms},
        // It ends, and the next begins in the same read.
        {first.substr(13) + second.substr(0, 5), 300ms, 300ms},
        {second.substr(5), 400ms, std::nullopt},
        // Quiet between frames is no frame in progress, however long.
        {"", 90000ms, std::nullopt},
        // Bytes skipped from what was held buy no time: the older time stays.
        {"xx_L", 91000ms, 91000ms},
        {"Q_LS", 92000ms, 91000ms},
        {second, 93000ms, std::nullopt},
    };
    for (const TStep& step : steps) {
        ASSERT_FALSE(intake.Feed(step.chunk, kStart + step.at, record));
        const std::optional<TClock::time_point> expected =
            step.startedAt ? std::optional(kStart + *step.startedAt) : std::nullopt;
        EXPECT_EQ(intake.FrameStartedAt(), expected) << "after the chunk at " << step.at.count();
    }
    EXPECT_EQ(record.events,
              (std::vector<std::string>{"line:first:0", "line:second:0", "line:second:0"}));
}

} // namespace
} // namespace glimra
