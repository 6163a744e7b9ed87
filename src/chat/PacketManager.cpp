#include "chat/PacketManager.h"

#include <utility>

#include "chat/ChatFrame.h"

namespace glimra {

TPacketManager::TPacketManager(TDeliver deliver) : deliver_(std::move(deliver)) {}

TPacketManager::~TPacketManager() = default;

void TPacketManager::Feed(std::string_view peer, std::string_view chunk) {
    if (stopped_)
        return;
    auto found = buffers_.find(peer);
    if (found == buffers_.end() || found->second.bytes.empty()) {
        // Nothing pending: whole frames are delivered straight from the chunk, only a
        // remainder is copied.
        std::size_t frameSize = 0;
        const std::size_t used = Drain(chunk, frameSize);
        if (used == chunk.size()) {
            if (found != buffers_.end())
                buffers_.erase(found);
            return;
        }
        if (found == buffers_.end())
            found = buffers_.emplace(std::string(peer), TBuffer{}).first;
        found->second.bytes.assign(chunk.substr(used));
        found->second.frameSize = frameSize;
        return;
    }
    TBuffer& buffer = found->second;
    buffer.bytes.append(chunk);
    if (buffer.frameSize != 0 && buffer.bytes.size() < buffer.frameSize)
        return;
    const std::size_t used = Drain(buffer.bytes, buffer.frameSize);
    if (used == buffer.bytes.size())
        buffers_.erase(found);
    else
        buffer.bytes.erase(0, used);
}

std::size_t TPacketManager::PendingBytes(std::string_view peer) const {
    const auto found = buffers_.find(peer);
    return found == buffers_.end() ? 0 : found->second.bytes.size();
}

std::size_t TPacketManager::Drain(std::string_view bytes, std::size_t& frameSize) {
    std::size_t used = 0;
    for (;;) {
        const std::string_view rest = bytes.substr(used);
        const std::size_t stray = StrayBytesBefore(rest);
        used += stray;
        skipped_ += stray;
        if (stray == rest.size() || rest.size() - stray < kFrameHeaderSize) {
            frameSize = 0;
            return used;
        }
        std::size_t length = 0;
        if (!ParseHeader(rest.substr(stray), length)) {
            // A marker with no usable length: it cannot start a frame, so look past it.
            used += 1;
            skipped_ += 1;
            continue;
        }
        const std::size_t size = kFrameHeaderSize + length;
        if (rest.size() - stray < size) {
            frameSize = size;
            return used;
        }
        used += size;
        Deliver(rest.substr(stray + kFrameHeaderSize, length));
        if (stopped_)
            return used;
    }
}

void TPacketManager::Deliver(std::string_view payload) noexcept {
    try {
        deliver_(payload);
    } catch (...) {
        // The frame counts as handled either way: letting the error out would leave the
        // buffer's bookkeeping behind and hand the same frame over again with the next chunk.
    }
}

std::size_t TPacketManager::StrayBytesBefore(std::string_view bytes) {
    const std::size_t marker = bytes.find(kFrameMarker);
    if (marker != std::string_view::npos)
        return marker;
    // The bytes may end with the first bytes of a marker that the next chunk completes.
    for (std::size_t keep = kFrameMarker.size() - 1; keep > 0; --keep) {
        if (bytes.size() >= keep &&
            bytes.substr(bytes.size() - keep) == kFrameMarker.substr(0, keep))
            return bytes.size() - keep;
    }
    return bytes.size();
}

} // namespace glimra
