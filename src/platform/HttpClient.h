#pragma once
// HTTP GET through WinINet, so the user's proxy settings apply. Nothing is taken from or put in
// the Internet cache. Whatever the server does, a request ends and costs bounded memory:
// connecting and every wait for more of the answer have a time-out, the whole request has a
// deadline that no sign of life extends, the body may have a floor rate, the body has a size cap
// (an announced length above it fails at once), and redirects are followed by hand, a few at most
// and only to http or https.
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
    // The slowest the body may arrive: every span of floorWindow from its first wait on must
    // bring floorBytesPerSecond × floorWindow bytes, or the request fails. Zero in either: no
    // floor.
    uint64_t floorBytesPerSecond = 0;
    std::chrono::milliseconds floorWindow{0};
};

// A request that failed: no connection, a name that does not resolve, a status of 400 or above,
// a time-out, the whole request's deadline, a body slower than its floor, a body beyond its cap,
// too many redirects or one to another scheme, a cancel, or a body shorter than its Content-Length.
// Status() is the status of the answer once its headers came (so a 200 answer that stalls or ends
// early reports 200); 0 when no answer came.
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

// A request that timed out, was cancelled or failed in the middle of an answer returns at once,
// but WinINet lets go of it only when its server does. Waits at most time for every such request
// to be let go; true when none is left. The usual exit of a process waits for it for a few
// seconds by itself.
bool AwaitAbandonedRequests(std::chrono::milliseconds time);

// The end of a program that made requests: once AwaitAbandonedRequests(time) holds, the usual
// exit with code; otherwise the C streams are flushed and the process is ended at once. The
// usual exit kills the threads that still work inside WinINet wherever they stand, and then
// waits for ever on a lock one of them held.
[[noreturn]] void EndProcessAfterRequests(int code, std::chrono::milliseconds time);
// How long a program's end waits for that: a server that was only slow has let go by then.
inline constexpr std::chrono::milliseconds kRequestsLetGoWithin{2000};

} // namespace glimra
