#pragma once
// UTF-16LE bytes written out unit by unit, for fixtures of files that an editor saved as
// "Unicode"; independent of the converter under test.
#include <string>
#include <string_view>

namespace glimra::test {

inline std::string Le(std::u16string_view text) {
    std::string bytes;
    for (const char16_t unit : text) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

} // namespace glimra::test
