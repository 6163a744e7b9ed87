// SHA-256 throughput over a 50 MB release file, hashed in one piece and in the 64 KB pieces a
// file read delivers.
#include <benchmark/benchmark.h>

#include <string>

#include "updater/Sha256.h"

namespace {

const std::string& ReleaseFile() {
    static const std::string bytes = [] {
        std::string data(50u << 20, '\0');
        uint32_t x = 2463534242u;
        for (char& c : data) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            c = static_cast<char>(x);
        }
        return data;
    }();
    return bytes;
}

void Sha256Whole(benchmark::State& state) {
    const std::string& bytes = ReleaseFile();
    for (auto _ : state)
        benchmark::DoNotOptimize(glimra::Sha256Of(bytes));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(bytes.size()));
}
BENCHMARK(Sha256Whole)->Unit(benchmark::kMillisecond);

void Sha256Pieces(benchmark::State& state) {
    const std::string& bytes = ReleaseFile();
    constexpr size_t kPiece = 64u << 10;
    for (auto _ : state) {
        glimra::TSha256 sha;
        for (size_t at = 0; at < bytes.size(); at += kPiece)
            sha.Add(bytes.data() + at, std::min(kPiece, bytes.size() - at));
        benchmark::DoNotOptimize(sha.Finish());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(bytes.size()));
}
BENCHMARK(Sha256Pieces)->Unit(benchmark::kMillisecond);

} // namespace
