#pragma once
// What a crash leaves behind: a minidump named after the program and the moment, and one line in
// the program's log. The texts are made at crash time, when the heap may be broken, so they are
// written into buffers the caller holds and nothing here allocates; choosing which old dumps to
// delete runs at start, in ordinary conditions.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace glimra {

// The newest dumps kept per program. The start makes room for one more, so that a crash never
// leaves more than this.
inline constexpr std::size_t kCrashDumpsKept = 5;

// The code Glimra raises when a C++ exception found no handler (std::terminate), so that it is
// reported like any other crash.
inline constexpr std::uint32_t kUncaughtCppExceptionCode = 0xE0474C54;

struct TCrashTime {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

// "Ostrel-crash-20261217-205501-1234.dmp" into out (NUL-terminated); returns its length, or 0
// (and out empty) when it does not fit.
std::size_t FormatCrashDumpName(char* out, std::size_t size, std::string_view program,
                                const TCrashTime& time, std::uint32_t processId) noexcept;

// Where in which module the crash happened. The programs load at a different address each run,
// so only the module's name and the offset into it can be read back against the shipped file.
struct TCrashPlace {
    std::uint64_t address = 0;
    std::string_view module; // the module's file name; empty when the address is in none
    std::uint64_t offset = 0;
};

// One line of the program's log, as the diagnostic log lays its lines out, with CR LF:
// "2026-12-17 20:55:01<TAB>crash<TAB>Ostrel: exception 0xC0000005 (access violation) at
// 0x00007FF612341234 (Ostrel.exe+0x1234), dump Ostrel-crash-....dmp". An empty dump name says
// that none could be written. Returns its length, or 0 when it does not fit.
std::size_t FormatCrashLogLine(char* out, std::size_t size, std::string_view program,
                               const TCrashTime& time, std::uint32_t code, const TCrashPlace& place,
                               std::string_view dumpName) noexcept;

// Whether a file name is one of the program's dumps (as FormatCrashDumpName makes them; the
// name compared without case, as the file system does).
bool IsCrashDumpName(std::string_view fileName, std::string_view program);

// Of the file names in the folder, the program's dumps beyond the newest `keep`, oldest first.
std::vector<std::string> CrashDumpsToDelete(const std::vector<std::string>& fileNames,
                                            std::string_view program, std::size_t keep);

// Deletes the program's dumps in folder beyond the newest `keep`; a file that cannot be listed or
// deleted is left as it is.
void PruneCrashDumps(const std::string& folder, std::string_view program, std::size_t keep);

} // namespace glimra
