#include "common/RateFloor.h"

namespace glimra {

TRateFloor::TRateFloor(uint64_t bytesPerSecond, std::chrono::milliseconds window,
                       std::chrono::milliseconds start)
    : window_(window.count() > 0 && bytesPerSecond > 0 ? window : std::chrono::milliseconds(0)),
      windowBytes_(window_.count() > 0
                       ? (bytesPerSecond * static_cast<uint64_t>(window_.count()) + 999) / 1000
                       : 0),
      start_(start) {
    samples_.push_back({start, 0});
}

bool TRateFloor::Holds(uint64_t total, std::chrono::milliseconds now) {
    if (window_.count() == 0)
        return true;
    if (now - samples_.back().at >= window_ / 16)
        samples_.push_back({now, total});
    // The front stays the latest sample at or before the window's beginning: the total then
    // was at least its total, so the window brought at most what is counted here.
    const auto begin = now - window_;
    while (samples_.size() >= 2 && samples_[1].at <= begin)
        samples_.pop_front();
    if (now - start_ < window_)
        return true;
    lastWindowBytes_ = total - samples_.front().total;
    return lastWindowBytes_ >= windowBytes_;
}

} // namespace glimra
