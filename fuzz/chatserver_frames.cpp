// The chat server's handling of one client's bytes, under limits chosen by the input: the same
// bytes cut into chunks chosen by the input give the same lines, queries and verdict as the
// bytes read whole; what is passed on and what is held stay within the limits; the time the
// frame in progress began is never later than its first byte came, nor earlier than the run of
// held bytes it belongs to; a connection closed from inside a handler hears nothing more.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <fuzzer/FuzzedDataProvider.h>
#include <optional>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "chat/ChatFrame.h"
#include "chatserver/ClientIntake.h"

namespace {

using glimra::fuzz::Check;
using TClock = glimra::TClientIntake::TClock;
using namespace std::chrono_literals;

const TClock::time_point kStart = TClock::time_point{} + 24h;

struct TEvent {
    bool isLine = false;
    std::string line;
    std::string colour;
    bool operator==(const TEvent&) const = default;
};

struct TOutcome {
    std::vector<TEvent> events;
    std::optional<std::string> drop;
    bool operator==(const TOutcome&) const = default;
};

// Records what is passed on; closes the connection (as the server does when a send queue
// overflows) at the chosen event.
struct TSink : glimra::TIntakeSink {
    std::vector<TEvent> events;
    glimra::TClientIntake* intake = nullptr;
    std::size_t stopAt = SIZE_MAX;
    void OnLine(std::string_view line, std::string_view colour) override {
        Record({true, std::string(line), std::string(colour)});
    }
    void OnCountQuery() override { Record({}); }
    void Record(TEvent event) {
        Check(!stopped, "nothing is passed on after the connection closed");
        events.push_back(std::move(event));
        if (events.size() == stopAt) {
            intake->Stop();
            stopped = true;
        }
    }
    bool stopped = false;
};

glimra::TClientLimits Limits(FuzzedDataProvider& input) {
    glimra::TClientLimits limits;
    limits.maxLineBytes = input.ConsumeIntegralInRange<std::size_t>(1, 600);
    limits.maxColourBytes = input.ConsumeIntegralInRange<std::size_t>(1, 40);
    limits.maxSkippedBytes = input.ConsumeIntegralInRange<std::uint64_t>(0, 5000);
    limits.maxFrameBytes = input.ConsumeIntegralInRange<std::size_t>(12, 10000);
    limits.linesPerSecond = input.ConsumeIntegralInRange<int>(1, 50);
    limits.lineBurst = input.ConsumeIntegralInRange<int>(1, 40);
    return limits;
}

struct TChunk {
    std::string_view bytes;
    TClock::time_point at;
};

// Chunk sizes and pauses before them from the input, the last ones repeated.
std::vector<TChunk> Chunks(std::string_view stream, const std::vector<std::size_t>& sizes,
                           const std::vector<int>& pausesMs) {
    std::vector<TChunk> chunks;
    TClock::time_point at = kStart;
    for (std::size_t i = 0; !stream.empty(); ++i) {
        const std::size_t size =
            sizes.empty() ? stream.size() : sizes[std::min(i, sizes.size() - 1)];
        if (!pausesMs.empty())
            at += std::chrono::milliseconds(pausesMs[std::min(i, pausesMs.size() - 1)]);
        chunks.push_back({stream.substr(0, size), at});
        stream.remove_prefix(std::min(size, stream.size()));
    }
    return chunks;
}

TOutcome FeedAllAtOnce(const glimra::TClientLimits& limits, const std::vector<TChunk>& chunks) {
    glimra::TClientIntake intake(limits, kStart);
    TSink sink;
    sink.intake = &intake;
    TOutcome outcome;
    for (const TChunk& chunk : chunks) {
        if (const auto drop = intake.Feed(chunk.bytes, kStart, sink)) {
            outcome.drop = std::string(*drop);
            break;
        }
    }
    outcome.events = sink.events;
    return outcome;
}

void CheckEventsWithinLimits(const glimra::TClientLimits& limits, const std::vector<TEvent>& events,
                             double seconds) {
    std::size_t lines = 0;
    std::size_t queries = 0;
    for (const TEvent& event : events) {
        if (!event.isLine) {
            ++queries;
            continue;
        }
        ++lines;
        Check(event.line.size() <= limits.maxLineBytes, "no line over the length limit");
        Check(event.colour.size() <= limits.maxColourBytes, "no colour over the length limit");
        Check(event.line.find(glimra::kFieldSeparator) == std::string::npos &&
                  event.colour.find(glimra::kFieldSeparator) == std::string::npos,
              "no separator inside a line or a colour");
    }
    const double allowed = limits.lineBurst + limits.linesPerSecond * seconds + 1;
    Check(static_cast<double>(lines) <= allowed, "no more lines than the rate allows");
    Check(static_cast<double>(queries) <= allowed, "no more queries than the rate allows");
}

// One run at the chunks' own times: limits after every chunk, and the frame's start time.
void CheckTimedRun(const glimra::TClientLimits& limits, const std::vector<TChunk>& chunks,
                   std::size_t stopAt) {
    glimra::TClientIntake intake(limits, kStart);
    TSink sink;
    sink.intake = &intake;
    sink.stopAt = stopAt;
    std::size_t fed = 0;
    // Where each chunk began in the stream, to know when a byte came.
    std::vector<std::size_t> offsets;
    std::optional<TClock::time_point> heldSince;
    for (const TChunk& chunk : chunks) {
        offsets.push_back(fed);
        const auto drop = intake.Feed(chunk.bytes, chunk.at, sink);
        fed += chunk.bytes.size();
        if (sink.stopped) {
            Check(!drop, "a closed connection is not dropped again");
            break;
        }
        if (drop)
            break;
        const std::size_t pending = intake.PendingBytes();
        Check(pending <= limits.maxFrameBytes, "no more held than the largest frame");
        Check(intake.SkippedBytes() <= limits.maxSkippedBytes, "no more skipped than allowed");
        const auto started = intake.FrameStartedAt();
        Check(started.has_value() == (pending > 0), "a frame is in progress while bytes are held");
        if (pending == 0) {
            heldSince.reset();
            continue;
        }
        if (!heldSince)
            heldSince = chunk.at;
        // The chunk that brought the first byte held.
        const std::size_t first = fed - pending;
        const auto in = std::upper_bound(offsets.begin(), offsets.end(), first) - 1;
        const TClock::time_point firstByteAt =
            chunks[static_cast<std::size_t>(in - offsets.begin())].at;
        Check(*started <= firstByteAt, "the frame began no later than its first byte came");
        Check(*started >= *heldSince, "the frame began no earlier than the bytes held with it");
    }
    const double seconds =
        chunks.empty() ? 0 : std::chrono::duration<double>(chunks.back().at - kStart).count();
    CheckEventsWithinLimits(limits, sink.events, seconds);
    Check(sink.events.size() <= stopAt, "nothing after the close");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    const glimra::TClientLimits limits = Limits(input);
    std::vector<std::size_t> sizes(input.ConsumeIntegralInRange<std::size_t>(0, 32));
    for (std::size_t& chunkSize : sizes)
        chunkSize = input.ConsumeIntegralInRange<std::size_t>(1, 300);
    std::vector<int> pauses(input.ConsumeIntegralInRange<std::size_t>(0, 8));
    for (int& pause : pauses)
        pause = input.ConsumeIntegralInRange<int>(0, 3000);
    const std::size_t stopAt = input.ConsumeIntegralInRange<std::size_t>(1, 64);
    const std::string stream = input.ConsumeRemainingBytesAsString();

    const std::vector<TChunk> whole =
        stream.empty() ? std::vector<TChunk>{} : std::vector<TChunk>{{stream, kStart}};
    const std::vector<TChunk> chunks = Chunks(stream, sizes, pauses);
    const TOutcome once = FeedAllAtOnce(limits, whole);
    const TOutcome cut = FeedAllAtOnce(limits, chunks);
    Check(once == cut, "the same bytes are judged alike however they are cut");
    CheckEventsWithinLimits(limits, once.events, 0);
    CheckTimedRun(limits, chunks, stopAt);
    return 0;
}
