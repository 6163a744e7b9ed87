#include "common/BoundedLog.h"

#include <gtest/gtest.h>
#include <regex>

#include "common/FileIO.h"
#include "support/TempFolder.h"

namespace glimra {
namespace {

TEST(BoundedLog, LineHoldsTimeWhereAndMessageOnOneLine) {
    const std::string line = DiagnosticLogLine(0, "Tfrm_main\tmessage 275", "cannot\r\nwrite");
    EXPECT_TRUE(std::regex_match(
        line,
        std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\tTfrm_main message 275\tcannot  write)")))
        << line;
}

TEST(BoundedLog, OldestLinesGoWhenTheLimitIsReached) {
    const test::TTempFolder folder("log");
    const std::string path = folder.File("Ostrel.log");
    AppendToBoundedLog(path, "first line", 30);
    AppendToBoundedLog(path, "second line", 30);
    EXPECT_EQ(ReadWholeFile(path), "first line\r\nsecond line\r\n");
    AppendToBoundedLog(path, "third line", 30);
    EXPECT_EQ(ReadWholeFile(path), "second line\r\nthird line\r\n");
    // A line too long for the limit keeps its newest part.
    AppendToBoundedLog(path, "0123456789012345678901234567890123456789XYZ", 30);
    const std::string text = ReadWholeFile(path).value_or("");
    EXPECT_LE(text.size(), 30u);
    EXPECT_EQ(text.substr(text.size() - 5), "XYZ\r\n");
}

// Lines a crash appended as they are go at the next start, oldest first; a log within its limit
// and a missing one stay as they are.
TEST(BoundedLog, TrimTakesALogThatCrashesGrewBackWithinTheLimit) {
    const test::TTempFolder folder("log");
    const std::string path = folder.File("Ostrel.log");
    TrimBoundedLog(path, 30);
    EXPECT_FALSE(ReadWholeFile(path));
    WriteFileAtomically(path, "first line\r\nsecond line\r\n");
    TrimBoundedLog(path, 30);
    EXPECT_EQ(ReadWholeFile(path), "first line\r\nsecond line\r\n");
    WriteFileAtomically(path, "first line\r\nsecond line\r\ncrash line\r\n");
    TrimBoundedLog(path, 30);
    EXPECT_EQ(ReadWholeFile(path), "second line\r\ncrash line\r\n");
}

} // namespace
} // namespace glimra
