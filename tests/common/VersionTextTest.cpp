#include "common/VersionText.h"

#include <gtest/gtest.h>

#include "common/Cp949.h"
#include "common/FileIO.h"
#include "common/Text.h"
#include "support/TempFolder.h"

namespace glimra {
namespace {

using test::TTempFolder;

TEST(VersionText, ReadingRule) {
    const struct {
        std::string bytes, expected;
    } cases[] = {
        {"2.7.0", "2.7.0"},
        {"2.7.0\r\n", "2.7.0"},
        {"  2.7.0 \t\n\n", "2.7.0"},
        {"2.7.0\r\nbeta", "2.7.0\r\nbeta"},
        {"2.7.0\nbeta\n", "2.7.0\r\nbeta"},
        {"2.7.0\rbeta", "2.7.0\r\nbeta"},
        {std::string("2.7.0\0junk", 10), "2.7.0"},
        {"", ""},
        {Utf8ToCp949("2.7.0 정식\r\n"), "2.7.0 정식"},
    };
    const TTempFolder folder("version");
    const std::string path = folder.File("read.ini");
    for (const auto& c : cases) {
        WriteFileAtomically(path, c.bytes);
        EXPECT_EQ(ReadVersionText(path), c.expected);
    }
}

TEST(VersionText, MissingFileIsEmpty) {
    const TTempFolder folder("version");
    EXPECT_EQ(ReadVersionText(folder.File("none/x.ini")), "");
}

TEST(VersionText, FileBytesAreTheLinesWithCrLfInCodePage949) {
    EXPECT_EQ(VersionFileBytes("2.7.1"), "2.7.1\r\n");
    EXPECT_EQ(VersionFileBytes("2.7.1\nrc\r2\r\n"), "2.7.1\r\nrc\r\n2\r\n");
    EXPECT_EQ(VersionFileBytes("2.7.1 정식"), Utf8ToCp949("2.7.1 정식\r\n"));
    EXPECT_EQ(VersionFileBytes(""), "");
}

TEST(VersionText, WriterEndsEveryLineWithCrLf) {
    const TTempFolder folder("version");
    const std::string path = folder.File("write.ini");
    WriteVersionText(path, "2.7.1\nrc");
    EXPECT_EQ(ReadWholeFile(path), "2.7.1\r\nrc\r\n");
    EXPECT_EQ(ReadVersionText(path), "2.7.1\r\nrc");
    WriteVersionText(folder.File("none/x.ini"), "2.7.1"); // swallowed
}

} // namespace
} // namespace glimra
