#include "settings/DataDirectory.h"

#include "common/FileIO.h"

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
        return {facts.systemDirectory, {}};
    return {facts.userDirectory, facts.systemDirectory};
}

std::string DataFilePath(const TDataDirectoryChoice& choice, const std::string& fileName) {
    const std::string path = choice.directory + kSeparator + fileName;
    if (choice.legacyDirectory.empty() || FileExists(path))
        return path;
    // A failed copy is not worth stopping for: the file then reads as missing.
    if (const auto legacy = ReadWholeFile(choice.legacyDirectory + kSeparator + fileName)) {
        try {
            WriteFileAtomically(path, *legacy);
        } catch (...) {
        }
    }
    return path;
}

} // namespace glimra
