/*
 * Turns the bytes of the version file into UTF-8 text and back, passing both directions through
 * one line-joining step so that line endings come out alike. The two file functions wrap the two
 * pure ones and let no exception out.
 */
#include "common/VersionText.h"

#include "common/Cp949.h"
#include "common/FileIO.h"
#include "common/Text.h"

namespace glimra {
namespace {
// The last line gets its CR LF too: "1.0\n1.1" becomes "1.0\r\n1.1\r\n". Reading trims that final
// pair off again.
std::string JoinLinesWithCrLf(const std::string& text) {
    std::string joined;
    for (const std::string& line : SplitLines(text))
        joined += line + "\r\n";
    return joined;
}
} // namespace

std::string ReadVersionText(const std::string& path) noexcept {
    try {
        const auto bytes = ReadWholeFile(path);
        if (!bytes)
            return {};
        return VersionTextOfBytes(*bytes);
    } catch (...) {
        return {};
    }
}

std::string VersionTextOfBytes(std::string_view bytes) {
    return TrimControl(JoinLinesWithCrLf(Cp949ToUtf8(bytes)));
}

std::string VersionFileBytes(const std::string& text) {
    return Utf8ToCp949(JoinLinesWithCrLf(text));
}

void WriteVersionText(const std::string& path, const std::string& text) noexcept {
    try {
        WriteFileAtomically(path, VersionFileBytes(text));
    } catch (...) {
    }
}

} // namespace glimra
