#pragma once
// UTF-16 little-endian, the "Unicode" of files that Windows programs save, to and from the UTF-8
// inside. Portable on purpose: profile files are parsed by logic that never sees the system's
// conversions. A broken sequence on either side becomes U+FFFD, as the system makes it.
#include <string>
#include <string_view>

namespace glimra {

// A last odd byte, half of a unit, is left out.
std::string Utf16LeToUtf8(std::string_view utf16le);
std::string Utf8ToUtf16Le(std::string_view utf8);
// The text with every broken UTF-8 sequence replaced by U+FFFD.
std::string ValidUtf8(std::string_view text);

} // namespace glimra
