// Loading a large options file the way the program does at start: one read, every option key
// looked up in the options section. Files of 1 MB and 10 MB in three shapes: nothing but line
// breaks, a few very long lines, and the options section holding a great many keys. Besides
// the time, "memory/file" is the most that the load held on the heap at once (the file's own
// bytes included), over the file's size: the goal is at most 3.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

#include "common/FileIO.h"
#include "settings/OptionsStore.h"
#include "support/HeapCount.h"

namespace {

enum TShape { kLineBreaks, kLongLines, kManyKeys };

std::string FileOf(TShape shape, std::size_t megabytes) {
    const std::size_t size = megabytes << 20;
    std::string file = "[option]\r\nChatNick=benchmark\r\n";
    file.reserve(size + 128);
    switch (shape) {
    case kLineBreaks:
        file.append(size - file.size(), '\n');
        break;
    case kLongLines:
        while (file.size() < size)
            file += "Long" + std::to_string(file.size()) + "=" + std::string(1 << 20, 'x') + "\r\n";
        break;
    case kManyKeys:
        for (std::size_t i = 0; file.size() < size; ++i)
            file += "Key" + std::to_string(i) + "=value " + std::to_string(i) + "\r\n";
        break;
    }
    file.resize(size, '\n');
    return file;
}

void LoadOptions(benchmark::State& state) {
    const auto shape = static_cast<TShape>(state.range(0));
    const std::string file = FileOf(shape, static_cast<std::size_t>(state.range(1)));
    const glimra::TFileReader read = [&file](const std::string& path) {
        if (path != "options.ini")
            return glimra::TFileContents{};
        return glimra::TFileContents{glimra::TFileState::kRead, file};
    };
    std::size_t peak = 0;
    for (auto _ : state) {
        const std::size_t before = glimra::test::StartHeapPeak();
        benchmark::DoNotOptimize(glimra::ReadOptionValues("options.ini", "Config.ini", read));
        peak = std::max(peak, glimra::test::HeapPeakBytes() - before);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(file.size()));
    state.counters["memory/file"] = static_cast<double>(peak) / static_cast<double>(file.size());
}

} // namespace

BENCHMARK(LoadOptions)
    ->ArgNames({"shape", "MB"})
    ->ArgsProduct({{kLineBreaks, kLongLines, kManyKeys}, {1, 10}})
    ->Unit(benchmark::kMillisecond);
