#pragma once
// HTTP GET through WinINet, so the user's proxy settings apply. Nothing is taken from or put in
// the Internet cache. A dead or stalled server cannot hold the caller for long: connecting and
// every wait for more of the answer have a time-out.
#include <chrono>
#include <string>

#include "common/Errors.h"

namespace glimra {

struct THttpTimeouts {
    std::chrono::milliseconds connect{15000};
    // The longest time without a single byte of the answer arriving.
    std::chrono::milliseconds stall{30000};
};

// A request that failed: no connection, a name that does not resolve, a status of 400 or above,
// a time-out, or a body shorter than its Content-Length. Status() is the status of the answer
// once its headers came (so a 200 answer that stalls or ends early reports 200); 0 when no
// answer came.
class THttpError : public TGlimraError {
public:
    THttpError(const std::string& what, unsigned status) : TGlimraError(what), status_(status) {}
    unsigned Status() const noexcept { return status_; }

private:
    unsigned status_;
};

enum class THttpWait {
    kBlock,        // the thread waits; no window exists yet, or nothing must run meanwhile
    kPumpMessages, // the thread's window messages are processed while it waits
};

// The body of the answer. Throws THttpError.
std::string HttpGet(const std::string& url, const THttpTimeouts& timeouts,
                    THttpWait wait = THttpWait::kBlock);

} // namespace glimra
