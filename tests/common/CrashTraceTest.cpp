#include "common/CrashTrace.h"

#include <gtest/gtest.h>

#include <string>

#include "common/FileIO.h"
#include "common/Text.h"
#include "support/TempFolder.h"

namespace glimra {
namespace {

constexpr TCrashTime kMoment{2026, 12, 7, 9, 5, 3};

std::string DumpName(std::string_view program, const TCrashTime& time, std::uint32_t pid,
                     std::size_t size = 128) {
    char buffer[128];
    const std::size_t length = FormatCrashDumpName(buffer, size, program, time, pid);
    EXPECT_EQ(length, std::string(buffer).size());
    return buffer;
}

TEST(CrashDumpName, FixedWidthMomentAndTheProcess) {
    EXPECT_EQ(DumpName("Ostrel", kMoment, 1234), "Ostrel-crash-20261207-090503-1234.dmp");
    EXPECT_EQ(DumpName("Brambex", {2027, 1, 31, 23, 59, 59}, 0),
              "Brambex-crash-20270131-235959-0.dmp");
    EXPECT_EQ(DumpName("Ostrel", kMoment, 4294967295u),
              "Ostrel-crash-20261207-090503-4294967295.dmp");
    // What does not fit is not written at all, never cut short into another name.
    const std::string whole = DumpName("Ostrel", kMoment, 1234);
    EXPECT_EQ(DumpName("Ostrel", kMoment, 1234, whole.size()), "");
    EXPECT_EQ(DumpName("Ostrel", kMoment, 1234, whole.size() + 1), whole);
    EXPECT_TRUE(IsCrashDumpName(whole, "Ostrel"));
}

TEST(CrashLogLine, TheDiagnosticLogsLayoutWithCodeAddressModuleAndDump) {
    // clang-format off
    const struct {
        const char* program;
        std::uint32_t code;
        TCrashPlace place;
        const char* dump;
        const char* line;
    } cases[] = {
        {"Ostrel", 0xC0000005, {0x7ff612341a2bULL, "Ostrel.exe", 0x1a2b},
         "Ostrel-crash-20261207-090503-1234.dmp",
         "2026-12-07 09:05:03\tcrash\tOstrel: exception 0xC0000005 (access violation) at "
         "0x00007FF612341A2B (Ostrel.exe+0x1A2B), dump Ostrel-crash-20261207-090503-1234.dmp\r\n"},
        // An offset past 4 GiB keeps all its digits.
        {"Ostrel", 0xC00000FD, {0x7ffd00000010ULL, "ntdll.dll", 0x123456789ULL}, "x.dmp",
         "2026-12-07 09:05:03\tcrash\tOstrel: exception 0xC00000FD (stack overflow) at "
         "0x00007FFD00000010 (ntdll.dll+0x123456789), dump x.dmp\r\n"},
        {"Brambex", kUncaughtCppExceptionCode, {0x7ff0ULL, "", 0}, "",
         "2026-12-07 09:05:03\tcrash\tBrambex: exception 0xE0474C54 (C++ "
         "exception not caught) at 0x0000000000007FF0, no dump written\r\n"},
        {"Ostrel", 0x80000003, {0, "", 0}, "x.dmp",
         "2026-12-07 09:05:03\tcrash\tOstrel: exception 0x80000003 at "
         "0x0000000000000000, dump x.dmp\r\n"},
    };
    // clang-format on
    char buffer[256];
    for (const auto& c : cases) {
        ASSERT_GT(FormatCrashLogLine(buffer, sizeof buffer, c.program, kMoment, c.code, c.place,
                                     c.dump),
                  0u)
            << c.line;
        EXPECT_EQ(std::string(buffer), c.line);
    }
    EXPECT_EQ(FormatCrashLogLine(buffer, 40, "Ostrel", kMoment, 0xC0000005, {}, "x.dmp"), 0u);
    EXPECT_EQ(std::string(buffer), "");
}

TEST(CrashDumpName, OnlyTheProgramsOwnDumpsAreRecognised) {
    // clang-format off
    const struct {
        const char* name;
        bool dump;
    } cases[] = {
        {"Ostrel-crash-20261207-090503-1234.dmp", true},
        {"OSTREL-CRASH-20261207-090503-1234.DMP", true},
        {"Brambex-crash-20261207-090503-1234.dmp", false},
        {"Ostrel-crash-20261207-090503-.dmp", false},
        {"Ostrel-crash-2026120-090503-1234.dmp", false},
        {"Ostrel-crash-20261207-090503-12a4.dmp", false},
        {"Ostrel-crash-20261207-090503-1234.dmp.txt", false},
        {"Ostrel-crash-20261207_090503-1234.dmp", false},
        {"xOstrel-crash-20261207-090503-1234.dmp", false},
        {"Ostrel.log", false},
        {"", false},
    };
    // clang-format on
    for (const auto& c : cases)
        EXPECT_EQ(IsCrashDumpName(c.name, "Ostrel"), c.dump) << c.name;
}

// Whatever order the folder lists them in, the newest stay: by moment, then by process.
TEST(CrashDumpPruning, KeepsTheNewestOfTheProgramAndTouchesNothingElse) {
    const std::vector<std::string> folder{
        "Ostrel-crash-20261207-090503-99.dmp",  "Ostrel-crash-20251231-235959-5.dmp",
        "Brambex-crash-20200101-000000-1.dmp",  "Ostrel.log",
        "Ostrel-crash-20261207-090503-100.dmp", "ostrel-crash-20260101-000000-7.dmp",
        "Ostrel-crash-20270101-000000-1.dmp",   "Ostrel060216.ini",
    };
    EXPECT_EQ(CrashDumpsToDelete(folder, "Ostrel", 2),
              (std::vector<std::string>{"Ostrel-crash-20251231-235959-5.dmp",
                                        "ostrel-crash-20260101-000000-7.dmp",
                                        "Ostrel-crash-20261207-090503-99.dmp"}));
    EXPECT_EQ(CrashDumpsToDelete(folder, "Ostrel", 5), std::vector<std::string>{});
    EXPECT_EQ(CrashDumpsToDelete(folder, "Brambex", 0),
              std::vector<std::string>{"Brambex-crash-20200101-000000-1.dmp"});
}

// A crash at every start never piles up dumps: the start before each crash makes room.
TEST(CrashDumpPruning, CrashesAtEveryStartStayWithinTheBound) {
    std::vector<std::string> folder;
    for (int run = 0; run < 40; ++run) {
        for (const std::string& old : CrashDumpsToDelete(folder, "Ostrel", kCrashDumpsKept - 1))
            std::erase(folder, old);
        folder.push_back(DumpName("Ostrel", {2026, 12, 1 + run / 24, run % 24, 0, 0}, 1000u));
        EXPECT_LE(folder.size(), kCrashDumpsKept);
    }
    EXPECT_EQ(folder.size(), kCrashDumpsKept);
    EXPECT_EQ(folder.front(), "Ostrel-crash-20261202-110000-1000.dmp"); // the 36th run's
}

TEST(CrashDumpPruning, InAFolderOnlyTheOldDumpsGo) {
    const test::TTempFolder folder("dumps");
    const std::vector<std::string> files{
        "Ostrel-crash-20261201-000000-1.dmp", "Ostrel-crash-20261202-000000-1.dmp",
        "Ostrel-crash-20261203-000000-1.dmp", "Brambex-crash-20200101-000000-1.dmp", "Ostrel.log"};
    for (const std::string& name : files)
        WriteFileAtomically(folder.File(name), "x");
    PruneCrashDumps(PathToUtf8(folder.Path()), "Ostrel", 1);
    for (const std::string& name : files)
        EXPECT_EQ(ReadWholeFile(folder.File(name)).has_value(),
                  name != "Ostrel-crash-20261201-000000-1.dmp" &&
                      name != "Ostrel-crash-20261202-000000-1.dmp")
            << name;
    PruneCrashDumps(folder.File("missing"), "Ostrel", 0); // nothing to list: nothing happens
}

} // namespace
} // namespace glimra
