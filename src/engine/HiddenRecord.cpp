#include "engine/HiddenRecord.h"

#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "common/Errors.h"
#include "common/FileIO.h"
#include "common/Text.h"

namespace glimra {

namespace {
// Records without the windows' looks, as earlier versions wrote them, are still read.
constexpr std::string_view kFirstLineWithoutLooks = "Glimra hidden windows 1";
constexpr std::string_view kFirstLine = "Glimra hidden windows 2";

std::optional<THiddenWindow> ParseLineWithoutLook(const std::string& line) {
    unsigned long long handle = 0, start = 0;
    unsigned long processId = 0;
    char rest = 0;
    if (std::sscanf(line.c_str(), "%llx %lu %llu %c", &handle, &processId, &start, &rest) != 3)
        return std::nullopt;
    return THiddenWindow{static_cast<WindowHandle>(handle),
                         {static_cast<std::uint32_t>(processId), start}};
}

char StateLetter(TWindowShowState state) {
    switch (state) {
    case TWindowShowState::kMaximized:
        return 'x';
    case TWindowShowState::kMinimized:
        return 'm';
    case TWindowShowState::kNormal:
        break;
    }
    return 'n';
}

std::optional<TWindowShowState> StateOfLetter(char letter) {
    switch (letter) {
    case 'n':
        return TWindowShowState::kNormal;
    case 'x':
        return TWindowShowState::kMaximized;
    case 'm':
        return TWindowShowState::kMinimized;
    default:
        return std::nullopt;
    }
}

std::optional<THiddenWindow> ParseLine(const std::string& line) {
    unsigned long long handle = 0, start = 0;
    unsigned long processId = 0;
    char state = 0, rest = 0;
    int rank = 0, focused = 0;
    if (std::sscanf(line.c_str(), "%llx %lu %llu %c %5d %1d %c", &handle, &processId, &start,
                    &state, &rank, &focused, &rest) != 6)
        return std::nullopt;
    const std::optional<TWindowShowState> shownAs = StateOfLetter(state);
    if (!shownAs || rank < TWindowLook::kUnknownRank || rank > TWindowLook::kMaxRank ||
        (focused != 0 && focused != 1))
        return std::nullopt;
    return THiddenWindow{static_cast<WindowHandle>(handle),
                         {static_cast<std::uint32_t>(processId), start},
                         {*shownAs, rank, focused == 1}};
}
} // namespace

std::string FormatHiddenRecord(const std::vector<THiddenWindow>& windows) {
    std::string text(kFirstLine);
    text += "\r\n";
    for (const THiddenWindow& window : windows) {
        char line[96];
        std::snprintf(line, sizeof line, "%llx %lu %llu %c %d %d\r\n",
                      static_cast<unsigned long long>(window.handle),
                      static_cast<unsigned long>(window.process.processId),
                      static_cast<unsigned long long>(window.process.startTime),
                      StateLetter(window.look.state), window.look.stackRank,
                      window.look.focused ? 1 : 0);
        text += line;
    }
    return text;
}

std::vector<THiddenWindow> ParseHiddenRecord(std::string_view text) {
    std::vector<THiddenWindow> windows;
    const std::vector<std::string> lines = SplitLines(text);
    if (lines.empty() || (lines.front() != kFirstLine && lines.front() != kFirstLineWithoutLooks))
        return windows;
    const auto parse = lines.front() == kFirstLine ? &ParseLine : &ParseLineWithoutLook;
    for (size_t i = 1; i < lines.size() && windows.size() < kMaxRecordedWindows; ++i)
        if (const auto window = parse(lines[i]))
            windows.push_back(*window);
    return windows;
}

THiddenRecordFile::THiddenRecordFile(std::string path,
                                     std::function<void(const std::exception&)> onError)
    : path_(std::move(path)), onError_(std::move(onError)) {}

std::optional<std::string> THiddenRecordFile::Read() {
    TFileContents contents = ReadFileHead(path_, kMaxHiddenRecordBytes);
    if (contents.state != TFileState::kRead)
        return std::nullopt;
    if (contents.cut) {
        onError_(TFileError("'" + path_ + "' is larger than any record of hidden windows (" +
                                std::to_string(kMaxHiddenRecordBytes) +
                                " bytes): left as it is, and not acted on",
                            0, path_));
        return std::nullopt;
    }
    return std::move(contents.bytes);
}

void THiddenRecordFile::Write(const std::string& text) {
    try {
        WriteFileAtomically(path_, text);
    } catch (const std::exception& error) {
        onError_(error);
    }
}

void THiddenRecordFile::Remove() {
    std::error_code error;
    std::filesystem::remove(PathFromUtf8(path_), error);
    if (error)
        onError_(TFileError("cannot remove '" + path_ + "': " + error.message(), error.value()));
}

} // namespace glimra
