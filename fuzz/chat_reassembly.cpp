// Chat frame reassembly: the same bytes cut into chunks chosen by the input deliver the same
// payloads as the bytes fed whole, every byte is delivered, skipped or held, and frames built
// by the sender arrive exactly, also with two peers' chunks interleaved.
#include <cstdint>
#include <fuzzer/FuzzedDataProvider.h>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "chat/ChatFrame.h"
#include "chat/PacketManager.h"

namespace {

using glimra::fuzz::Check;
using TPayloads = std::vector<std::string>;

constexpr std::string_view kPeer = "10.0.0.1";
constexpr std::string_view kOtherPeer = "10.0.0.2";

struct TReceiver {
    TPayloads payloads;
    size_t deliveredBytes = 0;
    glimra::TPacketManager manager{[this](std::string_view payload) {
        payloads.emplace_back(payload);
        deliveredBytes += glimra::kFrameHeaderSize + payload.size();
    }};
};

std::vector<size_t> ChunkSizes(FuzzedDataProvider& input) {
    std::vector<size_t> sizes(input.ConsumeIntegralInRange<size_t>(0, 64));
    for (size_t& size : sizes)
        size = input.ConsumeIntegralInRange<size_t>(1, 300);
    return sizes;
}

// The stream in chunks of the given sizes, one after another, the last size repeated.
std::vector<std::string_view> Chunks(std::string_view stream, const std::vector<size_t>& sizes) {
    std::vector<std::string_view> chunks;
    for (size_t i = 0; !stream.empty(); ++i) {
        const size_t size = sizes.empty() ? 1 : sizes[std::min(i, sizes.size() - 1)];
        chunks.push_back(stream.substr(0, size));
        stream.remove_prefix(std::min(size, stream.size()));
    }
    return chunks;
}

void CheckAccounted(const TReceiver& receiver, size_t streamSize) {
    Check(receiver.deliveredBytes + receiver.manager.SkippedBytes() +
                  receiver.manager.PendingBytes(kPeer) ==
              streamSize,
          "every byte is delivered, skipped or held");
}

void CheckAnyStream(std::string_view stream, const std::vector<size_t>& sizes) {
    TReceiver whole;
    whole.manager.Feed(kPeer, stream);
    TReceiver chunked;
    for (const std::string_view chunk : Chunks(stream, sizes))
        chunked.manager.Feed(kPeer, chunk);
    Check(chunked.payloads == whole.payloads, "chunking does not change what is delivered");
    CheckAccounted(whole, stream.size());
    CheckAccounted(chunked, stream.size());
}

// Frames of the input's pieces, fed in chunks, interleaved with another peer's garbage.
void CheckFrames(std::string_view bytes, const std::vector<size_t>& sizes) {
    TPayloads sent = glimra::fuzz::Pieces(bytes);
    std::string stream;
    for (const std::string& payload : sent)
        stream += glimra::BuildFrame(payload);
    TReceiver receiver;
    TPayloads mine;
    size_t otherFed = 0;
    for (const std::string_view chunk : Chunks(stream, sizes)) {
        const size_t before = receiver.payloads.size();
        receiver.manager.Feed(kPeer, chunk);
        mine.insert(mine.end(), receiver.payloads.begin() + static_cast<std::ptrdiff_t>(before),
                    receiver.payloads.end());
        // Another peer's bytes between ours: only their own frames may come of them.
        const std::string_view other = bytes.substr(0, std::min(bytes.size(), chunk.size()));
        const size_t beforeOther = receiver.payloads.size();
        receiver.manager.Feed(kOtherPeer, other);
        otherFed += other.size();
        receiver.payloads.resize(beforeOther);
    }
    Check(mine == sent, "frames arrive exactly as sent, in order");
    Check(receiver.manager.PendingBytes(kPeer) == 0, "nothing is held after the last frame");
    Check(receiver.manager.PendingBytes(kOtherPeer) <= otherFed, "a peer holds only its bytes");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    const std::vector<size_t> sizes = ChunkSizes(input);
    const std::string bytes = input.ConsumeRemainingBytesAsString();
    CheckAnyStream(bytes, sizes);
    CheckFrames(bytes, sizes);
    return 0;
}
