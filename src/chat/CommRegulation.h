#pragma once
// The receive pacing between the socket and the frame reassembly: every chunk read from the
// socket is queued, and a timer hands the oldest one to the packet manager, one chunk per tick.
// The timer is off while a chunk is handled (the payload handler may show a modal message that
// runs the message loop), and it runs only while chunks are queued.
#include <deque>
#include <memory>
#include <string>

#include "chat/PacketManager.h"

namespace glimra {

// The regulation's timer (a window timer of 1 ms on Windows, a fake in tests).
class TPacingTimer {
public:
    virtual ~TPacingTimer() = default;
    virtual void SetRunning(bool on) = 0;
};

class TCommRegulation {
public:
    TCommRegulation(TPacingTimer& timer, TPacketManager::TDeliver deliver);
    // Stops the timer; queued chunks and pending frame bytes are dropped.
    virtual ~TCommRegulation();
    TCommRegulation(const TCommRegulation&) = delete;
    TCommRegulation& operator=(const TCommRegulation&) = delete;

    // Queues a chunk read from the peer and starts the timer unless a chunk is being handled.
    void Enqueue(std::string chunk, std::string peer);
    // The timer's handler: feeds the oldest chunk to the packet manager. The delivery may
    // destroy this object (a leave from inside a modal message); Tick notices and touches
    // nothing afterwards.
    void Tick();

    std::size_t Queued() const noexcept { return chunks_.size(); }
    const TPacketManager& Manager() const noexcept { return *manager_; }

private:
    struct TChunk {
        std::string bytes;
        std::string peer;
    };
    void SetRunning(bool on);

    // What a Tick in progress needs to notice that the object went away under it, and the
    // manager it is still inside, kept until that Tick returns.
    struct TLife {
        bool alive = true;
        std::unique_ptr<TPacketManager> orphan;
    };

    TPacingTimer& timer_;
    std::unique_ptr<TPacketManager> manager_;
    std::deque<TChunk> chunks_;
    bool handling_ = false;
    bool running_ = false;
    std::shared_ptr<TLife> life_ = std::make_shared<TLife>();
};

} // namespace glimra
