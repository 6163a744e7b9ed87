#pragma once
// What the server makes of the bytes one client sends, apart from any socket: frames rebuilt
// from the chunks as they are read, the limits on lines, frames, stray bytes and rate, the
// commands the server answers, and when the frame in progress began. The session feeds it each
// chunk and does what it says; the rules are then the same however the bytes were cut up.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "chat/PacketManager.h"
#include "chatserver/ServerOptions.h"
#include "chatserver/TokenBucket.h"

namespace glimra {

// Why a client is dropped, as the log says it.
inline constexpr std::string_view kDropNoFrames = "sent bytes that are no frames";
inline constexpr std::string_view kDropFrameTooLarge = "frame too large";
inline constexpr std::string_view kDropFlooding = "flooding";

// What the session does with what the client asked for.
class TIntakeSink {
public:
    virtual ~TIntakeSink() = default;
    // A line within the limits, to be relayed to the room.
    virtual void OnLine(std::string_view line, std::string_view colour) = 0;
    // The client asked for the room's count.
    virtual void OnCountQuery() = 0;
};

class TClientIntake {
public:
    using TClock = TTokenBucket::TClock;

    TClientIntake(const TClientLimits& limits, TClock::time_point now);
    TClientIntake(const TClientIntake&) = delete;
    TClientIntake& operator=(const TClientIntake&) = delete;

    // One chunk as read, at the time it was read. Lines and queries go to the sink as their
    // frames complete. Returns why the client is to be dropped, or nothing to keep it; once
    // dropped (or stopped), nothing more is fed or passed on.
    std::optional<std::string_view> Feed(std::string_view chunk, TClock::time_point now,
                                         TIntakeSink& sink);
    // Passes nothing more on, also not the rest of the chunk being fed: the connection is over.
    void Stop() noexcept;

    // When the first byte held for the frame in progress arrived (never later than it did);
    // nothing while no frame is in progress: a client idle between frames is simply quiet.
    std::optional<TClock::time_point> FrameStartedAt() const noexcept { return frameStartedAt_; }
    // Bytes held for the frame in progress.
    std::size_t PendingBytes() const { return packets_.PendingBytes({}); }
    std::uint64_t SkippedBytes() const noexcept { return packets_.SkippedBytes(); }

private:
    void OnPayload(std::string_view payload);
    void Drop(std::string_view reason);

    const TClientLimits& limits_;
    TPacketManager packets_;
    TTokenBucket lines_;
    TTokenBucket queries_;
    // Refused lines drain this one; see OnPayload.
    TTokenBucket strikes_;
    // Only valid inside Feed.
    TIntakeSink* sink_ = nullptr;
    TClock::time_point now_;
    std::uint64_t framesSeen_ = 0;
    std::optional<TClock::time_point> frameStartedAt_;
    std::optional<std::string_view> dropped_;
    bool stopped_ = false;
};

} // namespace glimra
