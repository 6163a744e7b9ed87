#pragma once
// HTTP GET through WinINet, so the user's proxy settings apply. Nothing is taken from or put in
// the Internet cache. Whatever the server does, a request ends and costs bounded memory:
// connecting and every wait for more of the answer have a time-out, the whole request has a
// deadline that no sign of life extends, the body has a size cap (an announced length above it
// fails at once), and redirects are followed by hand, a few at most and only to http or https.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "common/Errors.h"

namespace glimra {

struct THttpTimeouts {
    std::chrono::milliseconds connect{15000};
    // The longest time without a single byte of the answer arriving.
    std::chrono::milliseconds stall{30000};
};

// What one request may cost, redirects included.
struct THttpLimits {
    // The body's bytes; a longer body, or an announced length above it, fails the request.
    uint64_t maxBytes = 1024 * 1024;
    // From the start of the request to its last byte; zero: the connect and the stall time-out
    // together.
    std::chrono::milliseconds whole{0};
    // Redirects followed; one more fails the request.
    unsigned maxRedirects = 5;
};

// A request that failed: no connection, a name that does not resolve, a status of 400 or above,
// a time-out, the whole request's deadline, a body beyond its cap, too many redirects or one to
// another scheme, a cancel, or a body shorter than its Content-Length. Status() is the status of
// the answer once its headers came (so a 200 answer that stalls or ends early reports 200); 0 when
// no answer came.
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
                    THttpWait wait = THttpWait::kBlock, const THttpLimits& limits = {});

// Hands the body to the sink piece by piece as it arrives, instead of keeping it. cancelled,
// when given, is asked whenever the wait turns (so only with kPumpMessages, or between pieces):
// true fails the request. Returns the body's length. Throws THttpError, and whatever the sink
// throws.
struct THttpStream {
    std::function<void(std::string_view piece)> sink;
    std::function<bool()> cancelled;
};
uint64_t HttpGetInto(const std::string& url, const THttpTimeouts& timeouts, THttpWait wait,
                     const THttpLimits& limits, const THttpStream& stream);

} // namespace glimra
