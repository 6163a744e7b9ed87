#pragma once
// Whole-file reads and crash-safe whole-file writes. Paths are UTF-8.
#include <optional>
#include <string>
#include <string_view>

namespace glimra {

// The file's bytes, or nothing when it does not exist or cannot be read.
std::optional<std::string> ReadWholeFile(const std::string& path);

bool FileExists(const std::string& path);

// Writes the bytes to a temporary file beside the target, flushes it to the disk and then puts
// it in the target's place in one step, so a crash leaves either the old or the new file,
// never a half-written one. Throws TFileError.
void WriteFileAtomically(const std::string& path, std::string_view bytes);

} // namespace glimra
