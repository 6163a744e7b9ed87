// Frame reassembly of the chat client: 100-byte frames fed as one socket would hand them over,
// in 1-byte chunks, in chunks of random size, and one whole frame per chunk. The time must grow
// in step with the input (a buffer rescanned from its start on every chunk would not).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "chat/ChatFrame.h"
#include "chat/PacketManager.h"

namespace {

constexpr std::size_t kFrameSize = 100;

std::string Stream(std::size_t megabytes) {
    const std::string payload(kFrameSize - glimra::kFrameHeaderSize, 'x');
    const std::string frame = glimra::BuildFrame(payload);
    std::string stream;
    stream.reserve(megabytes << 20);
    while (stream.size() + frame.size() <= (megabytes << 20))
        stream += frame;
    return stream;
}

// Chunk sizes from 1 to 400 bytes, the same sequence on every run.
std::vector<std::size_t> RandomCuts(std::size_t total) {
    std::vector<std::size_t> sizes;
    std::uint32_t x = 2463534242u;
    for (std::size_t fed = 0; fed < total;) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        const std::size_t size = 1 + x % 400;
        sizes.push_back(size);
        fed += size;
    }
    return sizes;
}

template <class FeedAll>
void Run(benchmark::State& state, const std::string& stream, FeedAll feed) {
    std::size_t delivered = 0;
    for (auto _ : state) {
        glimra::TPacketManager manager([&delivered](std::string_view) { ++delivered; });
        feed(manager, stream);
    }
    benchmark::DoNotOptimize(delivered);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(stream.size()));
}

void ReassembleBytewise(benchmark::State& state) {
    const std::string stream = Stream(static_cast<std::size_t>(state.range(0)));
    Run(state, stream, [](glimra::TPacketManager& manager, std::string_view bytes) {
        for (std::size_t at = 0; at < bytes.size(); ++at)
            manager.Feed("127.0.0.1", bytes.substr(at, 1));
    });
}
BENCHMARK(ReassembleBytewise)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

void ReassembleRandomChunks(benchmark::State& state) {
    const std::string stream = Stream(static_cast<std::size_t>(state.range(0)));
    const std::vector<std::size_t> cuts = RandomCuts(stream.size());
    Run(state, stream, [&cuts](glimra::TPacketManager& manager, std::string_view bytes) {
        for (std::size_t cut : cuts) {
            const std::size_t size = cut < bytes.size() ? cut : bytes.size();
            manager.Feed("127.0.0.1", bytes.substr(0, size));
            bytes.remove_prefix(size);
        }
    });
}
BENCHMARK(ReassembleRandomChunks)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

void ReassembleWholeFrames(benchmark::State& state) {
    const std::string stream = Stream(static_cast<std::size_t>(state.range(0)));
    Run(state, stream, [](glimra::TPacketManager& manager, std::string_view bytes) {
        for (std::size_t at = 0; at < bytes.size(); at += kFrameSize)
            manager.Feed("127.0.0.1", bytes.substr(at, kFrameSize));
    });
}
BENCHMARK(ReassembleWholeFrames)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

} // namespace
