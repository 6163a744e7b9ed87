/*
 * Formats log lines and keeps the log file within a byte limit. Both file functions read the whole
 * log, cut it in memory with KeepNewest and replace the file in one write.
 */
#include "common/BoundedLog.h"

#include "common/FileIO.h"

namespace glimra {

namespace {

std::string OnOneLine(std::string_view text) {
    std::string flat(text);
    // Tabs go too, since a tab separates the fields of a log line.
    for (char& c : flat)
        if (c == '\r' || c == '\n' || c == '\t')
            c = ' ';
    return flat;
}

// Drops whole lines from the front until the text fits; a single line longer than the limit
// keeps its end.
std::string KeepNewest(std::string text, std::size_t maxBytes) {
    if (text.size() <= maxBytes)
        return text;
    std::size_t cut = text.size() - maxBytes;
    // Starts one byte early, so a cut already at a line start drops no further line: "aa\nbb\n"
    // with a limit of 3 cuts at 3 and keeps "bb\n".
    const std::size_t lineStart = text.find('\n', cut - 1);
    // A line end that is the last byte does not count, or an overlong last line would leave
    // nothing.
    if (lineStart != std::string::npos && lineStart + 1 < text.size())
        cut = lineStart + 1;
    return text.substr(cut);
}

} // namespace

std::string DiagnosticLogLine(std::time_t when, std::string_view where, std::string_view message) {
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &when);
#else
    localtime_r(&when, &local);
#endif
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    return std::string(stamp) + "\t" + OnOneLine(where) + "\t" + OnOneLine(message);
}

void AppendToBoundedLog(const std::string& path, std::string_view line, std::size_t maxBytes) {
    std::string text = ReadWholeFile(path).value_or(std::string());
    text.append(line);
    text += "\r\n";
    WriteFileAtomically(path, KeepNewest(std::move(text), maxBytes));
}

void TrimBoundedLog(const std::string& path, std::size_t maxBytes) {
    std::optional<std::string> text = ReadWholeFile(path);
    if (text && text->size() > maxBytes)
        WriteFileAtomically(path, KeepNewest(std::move(*text), maxBytes));
}

} // namespace glimra
