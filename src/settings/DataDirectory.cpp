#include "settings/DataDirectory.h"

#include <filesystem>
#include <system_error>

#include "common/FileIO.h"
#include "common/Text.h"

namespace glimra {

namespace {
#ifdef _WIN32
constexpr char kSeparator = '\\';
#else
constexpr char kSeparator = '/';
#endif
} // namespace

TDataDirectoryChoice ChooseDataDirectory(const TDataDirectoryFacts& facts) {
    if (!facts.overrideDirectory.empty())
        return {facts.overrideDirectory, {}};
    if (facts.systemDirectoryWritable || facts.userDirectory.empty())
        return {facts.systemDirectory, facts.redirectedSystemDirectories};
    std::vector<std::string> legacy{facts.systemDirectory};
    legacy.insert(legacy.end(), facts.redirectedSystemDirectories.begin(),
                  facts.redirectedSystemDirectories.end());
    return {facts.userDirectory, legacy};
}

namespace {

// The most recently written of the legacy copies of the file, or empty.
std::string NewestLegacyCopy(const std::vector<std::string>& directories,
                             const std::string& fileName) {
    std::string newest;
    std::filesystem::file_time_type newestTime{};
    for (const std::string& directory : directories) {
        const std::string candidate = directory + kSeparator + fileName;
        std::error_code error;
        const auto written = std::filesystem::last_write_time(PathFromUtf8(candidate), error);
        if (!error && FileExists(candidate) && (newest.empty() || written > newestTime)) {
            newest = candidate;
            newestTime = written;
        }
    }
    return newest;
}

} // namespace

std::string DataFilePath(const TDataDirectoryChoice& choice, const std::string& fileName) {
    // A folder removed while the program runs would make every save fail.
    std::error_code ignored;
    std::filesystem::create_directories(PathFromUtf8(choice.directory), ignored);
    const std::string path = choice.directory + kSeparator + fileName;
    if (choice.legacyDirectories.empty() || FileExists(path))
        return path;
    // A failed copy is not worth stopping for: the file then reads as missing.
    const std::string legacy = NewestLegacyCopy(choice.legacyDirectories, fileName);
    if (const auto bytes = legacy.empty() ? std::nullopt : ReadWholeFile(legacy)) {
        try {
            WriteFileAtomically(path, *bytes);
        } catch (...) {
        }
    }
    return path;
}

} // namespace glimra
