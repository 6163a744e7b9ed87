#pragma once
// The slowest an honest transfer may arrive. A fixed time limit either cuts off a slow line or
// lets a server that drips bytes hold the program for as long as the limit; a floor rate over
// a sliding window does neither: a line that keeps delivering at the floor goes on for as long
// as its data takes, while one that falls below it is stopped within one window.
#include <chrono>
#include <cstdint>
#include <deque>

namespace glimra {

class TRateFloor {
public:
    // No floor when either is zero. start: when the data began to be awaited.
    TRateFloor(uint64_t bytesPerSecond, std::chrono::milliseconds window,
               std::chrono::milliseconds start);

    // total bytes have arrived by now. False when the last full window brought fewer than
    // WindowBytes(). The window is looked at only once it has passed since the start. It is
    // counted from the last total kept before it began, so it may take in a little more than
    // its own span: the lenient side, never the strict one.
    bool Holds(uint64_t total, std::chrono::milliseconds now);

    // What every window must bring.
    uint64_t WindowBytes() const noexcept { return windowBytes_; }
    // What the last check found the last window to have brought.
    uint64_t LastWindowBytes() const noexcept { return lastWindowBytes_; }

private:
    struct TSample {
        std::chrono::milliseconds at;
        uint64_t total;
    };
    std::chrono::milliseconds window_;
    uint64_t windowBytes_;
    uint64_t lastWindowBytes_ = 0;
    std::chrono::milliseconds start_;
    // Totals at least a sixteenth of the window apart, so that a fast line's many small pieces
    // cost no more than a few entries.
    std::deque<TSample> samples_;
};

} // namespace glimra
