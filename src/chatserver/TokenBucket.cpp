/*
 * Refills without a timer: each TryTake first credits the time passed since the last credit,
 * capped at the burst.
 */
#include "chatserver/TokenBucket.h"

#include <algorithm>

namespace glimra {

bool TTokenBucket::TryTake(TClock::time_point now) {
    if (now > last_) {
        const std::chrono::duration<double> elapsed = now - last_;
        tokens_ = std::min(burst_, tokens_ + elapsed.count() * rate_);
        last_ = now;
    }
    // A refusal keeps the fraction: at rate 5, 0.1 s adds half a token.
    if (tokens_ < 1.0)
        return false;
    tokens_ -= 1.0;
    return true;
}

} // namespace glimra
