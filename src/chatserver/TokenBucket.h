#pragma once
// A token bucket: up to `burst` actions at once, then `rate` per second. The clock is passed in,
// so the rule is tested without waiting.
#include <chrono>

namespace glimra {

class TTokenBucket {
public:
    using TClock = std::chrono::steady_clock;

    TTokenBucket(double rate, double burst, TClock::time_point now)
        : rate_(rate), burst_(burst), tokens_(burst), last_(now) {}

    // Takes one token when there is one; false when the action is over the rate.
    bool TryTake(TClock::time_point now);

private:
    double rate_;
    double burst_;
    double tokens_;
    TClock::time_point last_;
};

} // namespace glimra
