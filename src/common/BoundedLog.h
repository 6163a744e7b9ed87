#pragma once
// A small diagnostic log that never grows past a limit: each line is added at the end, and
// when the file would pass the limit the oldest lines go. It holds what the program dropped
// without a word to the user, so that a report from a user can be diagnosed.
#include <cstddef>
#include <ctime>
#include <string>
#include <string_view>

namespace glimra {

inline constexpr std::size_t kDiagnosticLogLimit = 256 * 1024;

// "2026-12-16 04:30:05<TAB>where<TAB>message", on one line whatever the texts hold.
std::string DiagnosticLogLine(std::time_t when, std::string_view where, std::string_view message);

// Adds the line (without its line end) and drops the oldest lines beyond maxBytes, in one
// replacement of the file. Throws TFileError when the file cannot be written.
void AppendToBoundedLog(const std::string& path, std::string_view line,
                        std::size_t maxBytes = kDiagnosticLogLimit);

// Drops the oldest lines of a log that grew past maxBytes by lines appended as they are (a crash
// appends its line without reading the file); nothing when the file is within it or missing.
void TrimBoundedLog(const std::string& path, std::size_t maxBytes = kDiagnosticLogLimit);

} // namespace glimra
