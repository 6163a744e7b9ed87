#pragma once
// Rebuilds frames from the chunks in which a socket delivers received bytes. Each peer has its
// own buffer: a header, then exactly the declared number of bytes, so a payload may hold the
// marker text. Bytes that cannot start a frame (stray bytes, a marker whose length field is not
// a number or is too large) are skipped up to the next marker, so a peer that once sent garbage
// is heard again from its next good frame. A well-behaved peer's frames are delivered in order,
// one delivery per frame, synchronously inside the Feed call that completes each.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace glimra {

class TPacketManager {
public:
    // Called once per complete frame with its payload; the peer is not passed on. An error out
    // of it is dropped: the handler of the payload has to report its own.
    using TDeliver = std::function<void(std::string_view payload)>;

    explicit TPacketManager(TDeliver deliver);
    virtual ~TPacketManager();
    TPacketManager(const TPacketManager&) = delete;
    TPacketManager& operator=(const TPacketManager&) = delete;

    // One received chunk of the peer, in the order of arrival. The delivery may run the
    // payload handler; it must not destroy this manager (it may Stop it).
    void Feed(std::string_view peer, std::string_view chunk);
    // Delivers nothing more, also not the rest of a chunk being fed: for a delivery after
    // which the connection is gone.
    void Stop() noexcept { stopped_ = true; }

    // Bytes skipped as not belonging to any frame, over all peers since creation.
    std::uint64_t SkippedBytes() const noexcept { return skipped_; }
    // Bytes held for the peer's frame in progress.
    std::size_t PendingBytes(std::string_view peer) const;

private:
    struct TBuffer {
        std::string bytes;
        // Length of the frame at the front once its header is read, so that a frame arriving
        // byte by byte costs no header parse per byte; 0 while unknown.
        std::size_t frameSize = 0;
    };
    // Delivers every complete frame at the front of the bytes, skipping what is no frame, and
    // returns how many bytes it used up; what remains is the start of a frame in progress.
    std::size_t Drain(std::string_view bytes, std::size_t& frameSize);
    // The count of bytes before the first place where a frame may begin: a marker, or at the
    // very end, a part of one.
    static std::size_t StrayBytesBefore(std::string_view bytes);
    void Deliver(std::string_view payload) noexcept;

    TDeliver deliver_;
    std::map<std::string, TBuffer, std::less<>> buffers_;
    std::uint64_t skipped_ = 0;
    bool stopped_ = false;
};

} // namespace glimra
