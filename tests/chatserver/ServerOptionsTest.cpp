/*
 * Checks how command-line arguments become server options and how the token bucket spends its
 * tokens. Accepted arguments are compared as whole TServerOptions values, so an option that also
 * disturbs an unrelated field fails its row, and refused ones must throw TOptionError. The bucket
 * is handed made-up times, so its steps cover ten seconds without waiting.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "chatserver/ServerOptions.h"
#include "chatserver/TokenBucket.h"

namespace glimra {
namespace {

TEST(ServerOptions, ReadsEveryOption) {
    struct TCase {
        std::vector<std::string> args;
        // Applied to a default TServerOptions, so a row names just the fields its arguments should
        // alter and the rest must keep their defaults.
        std::function<void(TServerOptions&)> change;
    };
    const std::vector<TCase> cases = {
        {{}, [](TServerOptions&) {}},
        {{"--listen", "0.0.0.0:0"},
         [](TServerOptions& o) {
             o.listen = {"0.0.0.0", 0};
         }},
        {{"--listen", "::1:4000"},
         [](TServerOptions& o) {
             // The address has colons of its own: the text splits at the last one, leaving ::1 as
             // host and 4000 as port.
             o.listen = {"::1", 4000};
         }},
        {{"--token", "abcde"}, [](TServerOptions& o) { o.token = "abcde"; }},
        {{"--redis", "localhost:6379"},
         [](TServerOptions& o) {
             o.redis = THostPort{"localhost", 6379};
         }},
        {{"--count-expiry-ms", "500"},
         [](TServerOptions& o) { o.countExpiry = std::chrono::milliseconds(500); }},
        {{"--rate", "2.5", "--burst", "7"},
         [](TServerOptions& o) {
             o.limits.linesPerSecond = 2.5;
             o.limits.lineBurst = 7;
         }},
        {{"--send-queue", "65536"}, [](TServerOptions& o) { o.limits.maxQueuedBytes = 65536; }},
        {{"--max-colour", "8"}, [](TServerOptions& o) { o.limits.maxColourBytes = 8; }},
        // A longer line raises the largest frame accepted along with it.
        {{"--max-line", "20000"},
         [](TServerOptions& o) {
             o.limits.maxLineBytes = 20000;
             // For this row the sum is 21056 bytes; the --max-colour row above expects the frame
             // limit to stay at its default.
             o.limits.maxFrameBytes = 20000 + 32 + 1024;
         }},
        {{"--frame-timeout", "0.25"},
         [](TServerOptions& o) { o.limits.frameTimeout = std::chrono::milliseconds(250); }},
        {{"--max-per-address", "3", "--max-clients", "7", "--redis-timeout-ms", "300"},
         [](TServerOptions& o) {
             o.maxPerAddress = 3;
             o.maxClients = 7;
             o.redisTimeout = std::chrono::milliseconds(300);
         }},
        {{"--help"}, [](TServerOptions& o) { o.help = true; }},
    };
    for (const TCase& c : cases) {
        TServerOptions expected;
        c.change(expected);
        EXPECT_EQ(ParseServerOptions(c.args), expected) << testing::PrintToString(c.args);
    }
}

TEST(ServerOptions, RefusesWhatItCannotUse) {
    // Ports end at 65535, so 65536 is refused, and a number must use up its whole text, so 80x is
    // not read as 80. Port 0 is refused for --redis although --listen takes it.
    const std::vector<std::vector<std::string>> cases = {
        {"--listen"},
        {"--listen", "127.0.0.1"},
        {"--listen", ":30310"},
        {"--listen", "127.0.0.1:65536"},
        {"--listen", "127.0.0.1:-1"},
        {"--listen", "127.0.0.1:80x"},
        {"--redis", "127.0.0.1:0"},
        {"--rate", "0"},
        {"--rate", "fast"},
        {"--burst", "0"},
        {"--count-expiry-ms", "10"},
        {"--send-queue", "10"},
        {"--frame-timeout", "0"},
        {"--frame-timeout", "100000"},
        {"--max-per-address", "0"},
        {"--max-clients", "0"},
        {"--redis-timeout-ms", "5"},
        {"--verbose", "1"},
        {"stray"},
    };
    for (const auto& args : cases)
        EXPECT_THROW(ParseServerOptions(args), TOptionError) << testing::PrintToString(args);
}

TEST(TokenBucket, AllowsABurstThenTheRate) {
    using namespace std::chrono_literals;
    const auto start = TTokenBucket::TClock::time_point{} + 1h;
    // Two tokens a second, at most three held, full at the start. After the first three are taken,
    // 400 ms has earned 0.8 of a token, which is refused but kept, so 500 ms completes one. At 600
    // ms there is 0.2, at 1000 ms one again; by 10000 ms eighteen were earned but three are held.
    TTokenBucket bucket(2.0, 3.0, start);
    struct TStep {
        std::chrono::milliseconds at;
        bool taken;
    };
    // Three at once, none more; one token per 500 ms after that; a long pause refills the
    // burst but no more.
    const std::vector<TStep> steps = {
        {0ms, true},     {0ms, true},      {0ms, true},     {0ms, false},    {400ms, false},
        {500ms, true},   {600ms, false},   {1000ms, true},  {10000ms, true}, {10000ms, true},
        {10000ms, true}, {10000ms, false}, {9000ms, false}, // a clock that goes back gives nothing
    };
    // One bucket serves every step, so each row depends on what the rows before it took.
    for (const TStep& step : steps)
        EXPECT_EQ(bucket.TryTake(start + step.at), step.taken) << step.at.count() << " ms";
}

} // namespace
} // namespace glimra
