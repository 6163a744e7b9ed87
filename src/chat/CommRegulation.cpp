#include "chat/CommRegulation.h"

#include <algorithm>
#include <string_view>
#include <utility>

namespace glimra {

TCommRegulation::TCommRegulation(TPacingTimer& timer, TPacketManager::TDeliver deliver)
    : timer_(timer), manager_(std::make_unique<TPacketManager>(std::move(deliver))) {}

TCommRegulation::~TCommRegulation() {
    life_->alive = false;
    if (handling_) {
        // Destroyed from inside a delivery: the manager is still running below us.
        manager_->Stop();
        life_->orphan = std::move(manager_);
    }
    SetRunning(false);
}

void TCommRegulation::Enqueue(std::string chunk, std::string peer) {
    if (chunk.empty())
        return;
    queuedBytes_ += chunk.size();
    chunks_.push_back({std::move(chunk), std::move(peer), 0});
    // While a piece is handled the timer stays off; the handling switches it on afterwards.
    if (!handling_)
        SetRunning(true);
}

void TCommRegulation::Tick() {
    SetRunning(false);
    if (chunks_.empty())
        return;
    do {
        if (!FeedPiece())
            return;
    } while (!chunks_.empty() && !timer_.SliceOver());
    SetRunning(!chunks_.empty());
    if (RoomForBytes() > 0 && OnRoom) {
        const std::function<void()> tell = OnRoom;
        tell();
    }
}

bool TCommRegulation::FeedPiece() {
    TChunk& chunk = chunks_.front();
    const std::size_t from = chunk.fed;
    const std::size_t size = std::min(kChatFeedPieceBytes, chunk.bytes.size() - from);
    // Accounted before the delivery: a modal notice inside it may let the reader read again.
    chunk.fed += size;
    queuedBytes_ -= size;
    const std::string peer = chunk.peer;
    // The last piece of a chunk leaves the queue before it is fed, so that nothing the delivery
    // does to the queue can reach it; an earlier piece stays in place (a deque keeps its
    // elements where they are while others are added at its back).
    std::string last;
    std::string_view feed;
    if (chunk.fed == chunk.bytes.size()) {
        last = std::move(chunk.bytes);
        chunks_.pop_front();
        feed = std::string_view(last).substr(from, size);
    } else {
        feed = std::string_view(chunk.bytes).substr(from, size);
    }
    const std::shared_ptr<TLife> life = life_;
    handling_ = true;
    manager_->Feed(peer, feed); // lets no error of the payload handler out
    if (!life->alive)
        return false;
    handling_ = false;
    return true;
}

void TCommRegulation::SetRunning(bool on) {
    if (on == running_)
        return;
    running_ = on;
    timer_.SetRunning(on);
}

} // namespace glimra
