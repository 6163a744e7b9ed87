#pragma once
// The chat server's command line: where it listens, the token it puts in its replies, the
// limits it holds every client to, and the optional Redis server that joins several server
// processes into one room.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/Errors.h"

namespace glimra {

// A command line the server cannot run with; the message names the offending option.
class TOptionError : public TGlimraError {
public:
    using TGlimraError::TGlimraError;
};

struct THostPort {
    std::string host;
    std::uint16_t port = 0;
    bool operator==(const THostPort&) const = default;
};

struct TClientLimits {
    // A chat line of the client is at most about 100 bytes; the limit leaves room for other
    // clients without letting one line fill everybody's screen.
    std::size_t maxLineBytes = 512;
    // A colour is an integer's text ("16777215", "$00FF00FF").
    std::size_t maxColourBytes = 32;
    // A frame in progress may not make us hold more than this for one client: an honest frame
    // of the largest line is well under 1 KiB.
    std::size_t maxFrameBytes = 8 * 1024;
    // Bytes that were no frame, over the connection's life, before the client is dropped.
    std::uint64_t maxSkippedBytes = 4 * 1024;
    // Frames waiting to be sent to one client; a client that reads too slowly to stay under
    // this is dropped instead of holding the others up or growing without bound.
    std::size_t maxQueuedBytes = 256 * 1024;
    // Lines per second a client may send, and how many it may send at once after a pause.
    double linesPerSecond = 5.0;
    double lineBurst = 20.0;
    // A frame begun must be complete within this; a client quiet between frames may stay.
    std::chrono::milliseconds frameTimeout{30000};
    bool operator==(const TClientLimits&) const = default;
};

struct TServerOptions {
    THostPort listen{"127.0.0.1", 30310};
    // Field 4 of every payload the server sends.
    std::string token = "glimr";
    std::optional<THostPort> redis;
    // How long this server's user count stays in Redis unless refreshed: a server that dies
    // stops counting after this.
    std::chrono::milliseconds countExpiry{10000};
    // A Redis that leaves a command unanswered this long counts as down.
    std::chrono::milliseconds redisTimeout{2000};
    // Connections held at once from one address, and in all; 0 in all means as many as the
    // descriptor limit leaves room for (see DefaultMaxClients).
    std::size_t maxPerAddress = 64;
    std::size_t maxClients = 0;
    TClientLimits limits;
    bool help = false;
    bool operator==(const TServerOptions&) const = default;
};

// Connections the server holds at most when not told: the process' descriptor limit less
// those the server needs besides its clients (listener, Redis, the spare, the event loop).
std::size_t DefaultMaxClients();

// "HOST:PORT" with a port from 0 to 65535; the host is not looked up here.
THostPort ParseHostPort(const std::string& text, const std::string& option);

// The arguments after the program name. Throws TOptionError.
TServerOptions ParseServerOptions(const std::vector<std::string>& args);

// One paragraph per option, for --help and for a command line that failed.
std::string ServerUsage();

} // namespace glimra
