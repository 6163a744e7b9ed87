#pragma once
// The one codec between the UTF-8 inside and code page 949 (Korean ANSI) in files and on the
// wire. Rules that count bytes count the CP949 bytes.
#include <string>
#include <string_view>

namespace glimra {

// Characters that code page 949 cannot hold become "?", as the system's own conversion does.
std::string Utf8ToCp949(std::string_view utf8);
// Bytes that are not valid CP949 become U+FFFD.
std::string Cp949ToUtf8(std::string_view cp949);
size_t Cp949Length(std::string_view utf8);

// Cuts CP949 text to at most maxBytes without splitting a double-byte character.
std::string_view CutCp949(std::string_view cp949, size_t maxBytes);

} // namespace glimra
