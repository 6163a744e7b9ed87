#pragma once
// Whole-file reads and crash-safe whole-file writes. Paths are UTF-8.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace glimra {

enum class TFileState {
    kRead,
    kMissing,
    // There but not readable: no permission, a directory in its place, or held open by another
    // program that shares it with nobody. A writer must not replace such a file.
    kUnreadable,
};

struct TFileContents {
    TFileState state = TFileState::kMissing;
    std::string bytes; // empty unless read
    // The file holds more than was read (see ReadFileHead).
    bool cut = false;
};

TFileContents ReadFileContents(const std::string& path);
// At most maxBytes from the file's start; cut tells whether more was there. A file read by a
// program at its start must not cost it memory or time that follow whatever size it has.
TFileContents ReadFileHead(const std::string& path, std::size_t maxBytes);

// How code that reads files reaches them; tests wrap ReadFileContents to count the reads.
using TFileReader = std::function<TFileContents(const std::string& path)>;

// The file's bytes, or nothing when it does not exist or cannot be read.
std::optional<std::string> ReadWholeFile(const std::string& path);

bool FileExists(const std::string& path);

// Puts the file under another name in the same folder, replacing what was there. Throws
// TFileError.
void MoveFileReplacing(const std::string& from, const std::string& to);

// Writes the bytes to a temporary file beside the target, flushes it to the disk and then puts
// it in the target's place in one step, so a crash leaves either the old or the new file,
// never a half-written one. Throws TFileError.
void WriteFileAtomically(const std::string& path, std::string_view bytes);

} // namespace glimra
