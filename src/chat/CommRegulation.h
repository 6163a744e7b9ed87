#pragma once
// The receive pacing between the socket and the frame reassembly: every chunk read from the
// socket is queued, and a timer hands the queued bytes to the packet manager in slices. A slice
// feeds small pieces, oldest first, until the queue is empty or the timer says the slice is over
// (its time is up, or the user's input or the hotkey waits): whatever a room sends, the thread
// comes back to the user within one piece. The queue holds a bounded number of bytes: the reader
// asks RoomForBytes before it reads and leaves the rest with the socket (the peer then sees a
// slow reader), and hears through OnRoom when a slice has made room again.
//
// The timer is off while a piece is handled (the payload handler may show a modal message that
// runs the message loop), and it runs only while bytes are queued.
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "chat/PacketManager.h"

namespace glimra {

// Reads stop while this many bytes wait to be handled.
inline constexpr std::size_t kChatQueuedBytesBound = 64 * 1024;
// The bytes fed to the packet manager between two looks at the slice's end: at most a handful of
// chat lines.
inline constexpr std::size_t kChatFeedPieceBytes = 256;

// The regulation's timer (a window timer on Windows, a fake in tests).
class TPacingTimer {
public:
    virtual ~TPacingTimer() = default;
    virtual void SetRunning(bool on) = 0;
    // Asked between pieces of a tick: true ends the tick's slice; the rest waits for the next
    // tick. Every tick feeds one piece at least.
    virtual bool SliceOver() { return false; }
};

class TCommRegulation {
public:
    TCommRegulation(TPacingTimer& timer, TPacketManager::TDeliver deliver);
    // Stops the timer; queued chunks and pending frame bytes are dropped.
    virtual ~TCommRegulation();
    TCommRegulation(const TCommRegulation&) = delete;
    TCommRegulation& operator=(const TCommRegulation&) = delete;

    // Queues a chunk read from the peer and starts the timer unless a piece is being handled.
    void Enqueue(std::string chunk, std::string peer);
    // The timer's handler: feeds the oldest bytes to the packet manager, one slice of them. The
    // delivery may destroy this object (a leave from inside a modal message); Tick notices and
    // touches nothing afterwards.
    void Tick();

    // How many more bytes the queue takes now (0 while reads must wait).
    std::size_t RoomForBytes() const noexcept {
        return queuedBytes_ >= kChatQueuedBytesBound ? 0 : kChatQueuedBytesBound - queuedBytes_;
    }
    // Told at the end of a tick that left room in the queue, as the last thing the tick does;
    // it may destroy this object.
    std::function<void()> OnRoom;

    // Chunks not yet fed to the end, and their bytes not yet fed.
    std::size_t Queued() const noexcept { return chunks_.size(); }
    std::size_t QueuedBytes() const noexcept { return queuedBytes_; }
    const TPacketManager& Manager() const noexcept { return *manager_; }

private:
    struct TChunk {
        std::string bytes;
        std::string peer;
        std::size_t fed = 0;
    };
    void SetRunning(bool on);
    // Feeds the next piece of the oldest chunk; false when the delivery destroyed this object.
    bool FeedPiece();

    // What a Tick in progress needs to notice that the object went away under it, and the
    // manager it is still inside, kept until that Tick returns.
    struct TLife {
        bool alive = true;
        std::unique_ptr<TPacketManager> orphan;
    };

    TPacingTimer& timer_;
    std::unique_ptr<TPacketManager> manager_;
    std::deque<TChunk> chunks_;
    std::size_t queuedBytes_ = 0;
    bool handling_ = false;
    bool running_ = false;
    std::shared_ptr<TLife> life_ = std::make_shared<TLife>();
};

} // namespace glimra
