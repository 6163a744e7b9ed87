/*
 * Turns the argument list into a TServerOptions, starting from the struct's defaults and
 * overwriting a field for each option read. ParseServerOptions walks the list and hands numbers
 * and addresses to strict helpers, which take the whole text or throw TOptionError with the
 * option's name. An option given twice keeps its last value. The frame limit is settled after the
 * loop, because it depends on the line and colour limits in whatever order they came.
 */
#include "chatserver/ServerOptions.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#ifndef _WIN32
#include <sys/resource.h>
#endif

namespace glimra {
namespace {

// Both bounds are inclusive. from_chars skips no blanks and takes no sign for an unsigned type, so
// " 5", "+5" and "-1" are refused instead of trimmed or wrapped.
std::uint64_t ParseCount(const std::string& text, const std::string& option, std::uint64_t low,
                         std::uint64_t high) {
    std::uint64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, value);
    // The test against end refuses trailing text: "12x" reads 12 and stops at the x. A number
    // beyond 64 bits sets error.
    if (text.empty() || error != std::errc{} || at != end || value < low || value > high)
        throw TOptionError(option + " wants a whole number from " + std::to_string(low) + " to " +
                           std::to_string(high) + ", not \"" + text + "\"");
    return value;
}

double ParsePositive(const std::string& text, const std::string& option) {
    double value = 0;
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, value);
    // from_chars reads "inf" and "nan" as numbers, and a NaN would pass the value <= 0 test, so
    // isfinite has to refuse them.
    if (text.empty() || error != std::errc{} || at != end || !std::isfinite(value) || value <= 0)
        throw TOptionError(option + " wants a number above 0, not \"" + text + "\"");
    return value;
}

// Fractions allowed, down to a millisecond, up to a day.
std::chrono::milliseconds ParseSeconds(const std::string& text, const std::string& option) {
    const double seconds = ParsePositive(text, option);
    // Checked before the conversion, which keeps the result between 1 and 86400000 ms.
    if (seconds < 0.001 || seconds > 86400)
        throw TOptionError(option + " wants seconds from 0.001 to 86400, not \"" + text + "\"");
    // Rounds to the nearest millisecond: 0.0016 becomes 2 ms, not 1.
    return std::chrono::milliseconds(static_cast<std::int64_t>(std::llround(seconds * 1000)));
}

} // namespace

THostPort ParseHostPort(const std::string& text, const std::string& option) {
    // The last colon divides, so a host may hold colons itself: "::1:6379" gives host "::1" and
    // port 6379.
    const std::size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0)
        throw TOptionError(option + " wants HOST:PORT, not \"" + text + "\"");
    THostPort result;
    result.host = text.substr(0, colon);
    // The ceiling of 65535 is what makes the narrowing cast lossless; an empty port fails in
    // ParseCount.
    result.port = static_cast<std::uint16_t>(ParseCount(text.substr(colon + 1), option, 0, 65535));
    return result;
}

TServerOptions ParseServerOptions(const std::vector<std::string>& args) {
    TServerOptions options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& name = args[i];
        // Takes no value and does not end the parse, so a bad option after it still throws.
        if (name == "--help" || name == "-h") {
            options.help = true;
            continue;
        }
        if (name.rfind("--", 0) != 0)
            throw TOptionError("unexpected argument \"" + name + "\"");
        if (i + 1 >= args.size())
            throw TOptionError(name + " wants a value");
        // Steps past the value, so the loop's own increment lands on the next option name. The
        // value is taken as it stands, even if it begins with dashes.
        const std::string& value = args[++i];
        TClientLimits& limits = options.limits;
        if (name == "--listen") {
            options.listen = ParseHostPort(value, name);
        } else if (name == "--token") {
            options.token = value;
        } else if (name == "--redis") {
            options.redis = ParseHostPort(value, name);
            // ParseHostPort lets 0 through because --listen uses it for any free port; a port to
            // connect to must be a real one.
            if (options.redis->port == 0)
                throw TOptionError("--redis wants a port above 0");
        } else if (name == "--count-expiry-ms") {
            options.countExpiry = std::chrono::milliseconds(ParseCount(value, name, 100, 3600000));
        } else if (name == "--redis-timeout-ms") {
            options.redisTimeout = std::chrono::milliseconds(ParseCount(value, name, 50, 600000));
        } else if (name == "--frame-timeout") {
            limits.frameTimeout = ParseSeconds(value, name);
        } else if (name == "--max-per-address") {
            options.maxPerAddress = ParseCount(value, name, 1, 1000000);
        } else if (name == "--max-clients") {
            options.maxClients = ParseCount(value, name, 1, 1000000);
        } else if (name == "--max-line") {
            // Also feeds the frame limit below: 65536 with the default colour limit raises it to
            // 65536 + 32 + 1024 = 66592, while the default 512 needs only 1568 and leaves 8192
            // standing.
            limits.maxLineBytes = ParseCount(value, name, 1, 65536);
        } else if (name == "--max-colour") {
            limits.maxColourBytes = ParseCount(value, name, 1, 1024);
        } else if (name == "--send-queue") {
            limits.maxQueuedBytes = ParseCount(value, name, 1024, 1u << 30);
        } else if (name == "--rate") {
            limits.linesPerSecond = ParsePositive(value, name);
        } else if (name == "--burst") {
            // At least 1, since a TTokenBucket with a smaller burst could never hold the whole
            // token that TryTake needs.
            limits.lineBurst = static_cast<double>(ParseCount(value, name, 1, 1000000));
        } else {
            throw TOptionError("unknown option " + name);
        }
    }
    // The largest line must fit in a frame the server accepts, with room for the header.
    options.limits.maxFrameBytes =
        std::max<std::size_t>(options.limits.maxFrameBytes,
                              options.limits.maxLineBytes + options.limits.maxColourBytes + 1024);
    return options;
}

std::size_t DefaultMaxClients() {
#ifdef _WIN32
    // Sockets are not counted against a descriptor table there.
    return 10000;
#else
    constexpr std::size_t kReserved = 32;
    rlimit limit{};
    // An unlimited or unreadable limit gives no number to subtract from, so a fixed one stands in.
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return 10000;
    // Compared before subtracting, because rlim_t is unsigned and a limit of 20 would wrap to a
    // huge count. 1024 gives 992, and 33 or less gives 1, so the result is never 0.
    return limit.rlim_cur > kReserved + 1 ? static_cast<std::size_t>(limit.rlim_cur) - kReserved
                                          : 1;
#endif
}

// The defaults in this text are typed by hand; change them together with those in TServerOptions
// and TClientLimits.
std::string ServerUsage() {
    return "usage: glimra-chat-server [options]\n"
           "  --listen ADDRESS:PORT   where to listen (default 127.0.0.1:30310; port 0: any free)\n"
           "  --token TEXT            token field of the server's payloads (default glimr)\n"
           "  --redis HOST:PORT       share one room with the other servers on this Redis\n"
           "  --count-expiry-ms N     a dead server's users stop counting after N ms (10000)\n"
           "  --redis-timeout-ms N    Redis leaving a command unanswered N ms counts as down "
           "(2000)\n"
           "  --frame-timeout SECONDS a client's frame begun must be complete within this (30)\n"
           "  --max-per-address N     connections held at once from one address (64)\n"
           "  --max-clients N         connections held at once in all (the descriptor limit\n"
           "                          less 32)\n"
           "  --max-line BYTES        longest chat line relayed (512)\n"
           "  --max-colour BYTES      longest colour text relayed (32)\n"
           "  --send-queue BYTES      bytes queued for one client before it is dropped (262144)\n"
           "  --rate LINES            lines per second one client may send (5)\n"
           "  --burst LINES           lines one client may send at once after a pause (20)\n";
}

} // namespace glimra
