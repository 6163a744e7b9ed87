#include "common/FileIO.h"

#include <algorithm>
#include <fstream>
#include <limits>
#include <system_error>

#include "common/Errors.h"
#include "common/Text.h"

namespace glimra {
namespace {

// Whether the path names something at all, and if so whether it is a plain file.
TFileState StateBeforeReading(const std::filesystem::path& file) {
    std::error_code error;
    const std::filesystem::file_type type = std::filesystem::status(file, error).type();
    if (type == std::filesystem::file_type::not_found)
        return TFileState::kMissing;
    // An error other than "not found" (a folder on the way that may not be searched) hides a
    // file that may well be there.
    return type == std::filesystem::file_type::regular ? TFileState::kRead
                                                       : TFileState::kUnreadable;
}

} // namespace

TFileContents ReadFileHead(const std::string& path, std::size_t maxBytes) {
    const std::filesystem::path file = PathFromUtf8(path);
    if (const TFileState state = StateBeforeReading(file); state != TFileState::kRead)
        return {state, {}};
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return {TFileState::kUnreadable, {}};
    TFileContents contents{TFileState::kRead, {}};
    std::error_code error;
    if (const auto size = std::filesystem::file_size(file, error); !error)
        contents.bytes.reserve(static_cast<size_t>(std::min<std::uintmax_t>(size, maxBytes)));
    char buffer[1 << 16];
    while (contents.bytes.size() < maxBytes) {
        const std::size_t wanted = std::min(sizeof buffer, maxBytes - contents.bytes.size());
        if (!in.read(buffer, static_cast<std::streamsize>(wanted)) && in.gcount() == 0)
            break;
        contents.bytes.append(buffer, static_cast<size_t>(in.gcount()));
    }
    // One byte more tells a file of exactly maxBytes from a longer one.
    contents.cut =
        contents.bytes.size() == maxBytes && in.peek() != std::ifstream::traits_type::eof();
    if (in.bad())
        return {TFileState::kUnreadable, {}};
    return contents;
}

TFileContents ReadFileContents(const std::string& path) {
    return ReadFileHead(path, std::numeric_limits<std::size_t>::max());
}

std::optional<std::string> ReadWholeFile(const std::string& path) {
    TFileContents contents = ReadFileContents(path);
    if (contents.state != TFileState::kRead)
        return std::nullopt;
    return std::move(contents.bytes);
}

void MoveFileReplacing(const std::string& from, const std::string& to) {
    std::error_code error;
    // Not every system's rename replaces an existing file.
    std::filesystem::remove(PathFromUtf8(to), error);
    error.clear();
    std::filesystem::rename(PathFromUtf8(from), PathFromUtf8(to), error);
    if (error)
        throw TFileError("cannot move '" + from + "' to '" + to + "': " + error.message(),
                         error.value(), from);
}

bool FileExists(const std::string& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(PathFromUtf8(path), error);
}

} // namespace glimra
