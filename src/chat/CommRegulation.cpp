#include "chat/CommRegulation.h"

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
    chunks_.push_back({std::move(chunk), std::move(peer)});
    // While a chunk is handled the timer stays off; the handling switches it on afterwards.
    if (!handling_)
        SetRunning(true);
}

void TCommRegulation::Tick() {
    SetRunning(false);
    if (chunks_.empty())
        return;
    const TChunk chunk = std::move(chunks_.front());
    chunks_.pop_front();
    const std::shared_ptr<TLife> life = life_;
    handling_ = true;
    manager_->Feed(chunk.peer, chunk.bytes); // lets no error of the payload handler out
    if (!life->alive)
        return;
    handling_ = false;
    SetRunning(!chunks_.empty());
}

void TCommRegulation::SetRunning(bool on) {
    if (on == running_)
        return;
    running_ = on;
    timer_.SetRunning(on);
}

} // namespace glimra
