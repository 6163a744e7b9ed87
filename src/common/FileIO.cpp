#include "common/FileIO.h"

#include <fstream>
#include <system_error>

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

TFileContents ReadFileContents(const std::string& path) {
    const std::filesystem::path file = PathFromUtf8(path);
    if (const TFileState state = StateBeforeReading(file); state != TFileState::kRead)
        return {state, {}};
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return {TFileState::kUnreadable, {}};
    TFileContents contents{TFileState::kRead, {}};
    std::error_code error;
    if (const auto size = std::filesystem::file_size(file, error); !error)
        contents.bytes.reserve(static_cast<size_t>(size)); // one allocation for a large file
    char buffer[1 << 16];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0)
        contents.bytes.append(buffer, static_cast<size_t>(in.gcount()));
    if (in.bad())
        return {TFileState::kUnreadable, {}};
    return contents;
}

std::optional<std::string> ReadWholeFile(const std::string& path) {
    TFileContents contents = ReadFileContents(path);
    if (contents.state != TFileState::kRead)
        return std::nullopt;
    return std::move(contents.bytes);
}

bool FileExists(const std::string& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(PathFromUtf8(path), error);
}

} // namespace glimra
