#pragma once
// Small text rules shared by both programs. Strings are UTF-8 inside; the rules below only look
// at ASCII bytes, so a Hangul byte (always 0x80 or above in UTF-8) is never touched.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace glimra {

// Removes bytes of value 0x20 and below from both ends.
std::string TrimControl(std::string_view text);

// Maps ASCII A-Z to a-z and leaves every other byte alone.
std::string FoldAscii(std::string_view text);
bool EqualsFolded(std::string_view a, std::string_view b);

// The integer reader: optional leading blanks and sign, then decimal digits, or "$" and
// hexadecimal digits, within 32 bits. Anything else throws TConvertError.
int StrToInt(std::string_view text);
std::optional<int> TryStrToInt(std::string_view text) noexcept;

// Splits at CR, LF or CR LF; a NUL byte ends the text. A final line break adds no empty line.
std::vector<std::string> SplitLines(std::string_view text);

// File names are UTF-8 strings; std::filesystem needs to be told so on every platform.
std::filesystem::path PathFromUtf8(std::string_view utf8);
std::string PathToUtf8(const std::filesystem::path& path);

} // namespace glimra
