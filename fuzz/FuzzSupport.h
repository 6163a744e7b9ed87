#pragma once
// What the fuzz targets share: a check that holds in every build (assert() is compiled out of
// the release flags the fuzz build uses), and the splitting of one input into several texts.
#include <cstdio>
#include <cstdlib>
#include <fuzzer/FuzzedDataProvider.h>
#include <string>
#include <string_view>
#include <vector>

namespace glimra::fuzz {

// A broken expectation is a finding: it aborts, and libFuzzer keeps the input.
inline void Check(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "fuzz check failed: %s\n", what);
        std::abort();
    }
}

inline std::string_view BytesOf(const uint8_t* data, size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// Pieces of the input cut at a byte that seldom occurs in text, so that seeds can be written by
// hand: "a\xFEb" is the pieces "a" and "b".
inline std::vector<std::string> Pieces(std::string_view bytes, char separator = '\xFE') {
    std::vector<std::string> pieces;
    size_t start = 0;
    for (;;) {
        const size_t end = bytes.find(separator, start);
        pieces.emplace_back(bytes.substr(start, end - start));
        if (end == std::string_view::npos)
            return pieces;
        start = end + 1;
    }
}

} // namespace glimra::fuzz
