#pragma once
// The version file "version.ini": plain text in code page 949 whose whole content is the
// version; not an INI file despite its name.
#include <string>
#include <string_view>

namespace glimra {

// The file's lines joined again with CR LF, with codes 0 to 32 removed from both ends; empty
// when the file is missing or cannot be read. Never throws.
std::string ReadVersionText(const std::string& path) noexcept;

// The version text the file's bytes read as: the rule of ReadVersionText, without the file.
std::string VersionTextOfBytes(std::string_view bytes);

// The file's bytes for a version text: its lines (split at CR, LF or CR LF; a NUL byte ends the
// text), each followed by CR LF, in code page 949.
std::string VersionFileBytes(const std::string& text);

// Writes VersionFileBytes of the text, replacing the file. Errors are swallowed:
// the old file then stays as it was.
void WriteVersionText(const std::string& path, const std::string& text) noexcept;

} // namespace glimra
