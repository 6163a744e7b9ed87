#include "chatserver/ClientIntake.h"

#include <vector>

#include "chat/ChatCommands.h"
#include "chat/ChatFrame.h"

namespace glimra {

TClientIntake::TClientIntake(const TClientLimits& limits, TClock::time_point now)
    : limits_(limits), packets_([this](std::string_view payload) { OnPayload(payload); }),
      lines_(limits.linesPerSecond, limits.lineBurst, now),
      queries_(limits.linesPerSecond, limits.lineBurst, now),
      strikes_(limits.linesPerSecond, 5 * limits.lineBurst, now), now_(now) {}

std::optional<std::string_view> TClientIntake::Feed(std::string_view chunk, TClock::time_point now,
                                                    TIntakeSink& sink) {
    if (stopped_)
        return dropped_;
    const bool frameWasPending = PendingBytes() > 0;
    const std::uint64_t framesBefore = framesSeen_;
    sink_ = &sink;
    now_ = now;
    packets_.Feed({}, chunk);
    sink_ = nullptr;
    if (stopped_)
        return dropped_;
    if (packets_.SkippedBytes() > limits_.maxSkippedBytes)
        Drop(kDropNoFrames);
    else if (PendingBytes() > limits_.maxFrameBytes)
        Drop(kDropFrameTooLarge);
    if (dropped_)
        return dropped_;
    // What is held now began in this chunk unless it was held before and no frame ended since.
    // After skipped bytes alone the older time is kept: skipping must not buy a sender time.
    if (PendingBytes() == 0)
        frameStartedAt_.reset();
    else if (!frameWasPending || framesSeen_ != framesBefore || !frameStartedAt_)
        frameStartedAt_ = now;
    return std::nullopt;
}

void TClientIntake::Stop() noexcept {
    stopped_ = true;
    packets_.Stop();
}

void TClientIntake::Drop(std::string_view reason) {
    dropped_ = reason;
    Stop();
}

// The limits are checked frame by frame as frames complete, so a client is judged the same
// whether its bytes came in one read or a thousand: stray bytes before a frame count before the
// frame does, and a frame too large to be held in pieces is too large whole too.
//
// A line over the size limits or over the rate is dropped, the client kept: an honest client
// pasting a long text loses a few lines. Each line refused for the rate takes a strike; strikes
// come back at the allowed rate, so a client may go on sending up to twice the rate and merely
// lose the excess, but one that floods far above it runs out of strikes within seconds and is
// dropped. Queries over the rate are ignored: with Redis each one costs a round trip there.
void TClientIntake::OnPayload(std::string_view payload) {
    ++framesSeen_;
    if (packets_.SkippedBytes() > limits_.maxSkippedBytes) {
        Drop(kDropNoFrames);
        return;
    }
    if (kFrameHeaderSize + payload.size() > limits_.maxFrameBytes) {
        Drop(kDropFrameTooLarge);
        return;
    }
    const std::optional<TChatCommand> command = ReadChatCommand(payload);
    if (!command)
        return;
    const std::vector<std::string>& arguments = command->arguments;
    if (command->name == kRequestPublicMessage && arguments.size() == 2) {
        const std::string& line = arguments[0];
        const std::string& colour = arguments[1];
        if (line.size() > limits_.maxLineBytes || colour.size() > limits_.maxColourBytes)
            return;
        if (!lines_.TryTake(now_)) {
            if (!strikes_.TryTake(now_))
                Drop(kDropFlooding);
            return;
        }
        sink_->OnLine(line, colour);
    } else if (command->name == kRequestChatInfo && arguments.empty()) {
        if (queries_.TryTake(now_))
            sink_->OnCountQuery();
    }
}

} // namespace glimra
