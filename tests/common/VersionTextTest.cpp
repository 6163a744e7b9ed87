#include "common/VersionText.h"

#include <filesystem>
#include <gtest/gtest.h>

#include "common/Cp949.h"
#include "common/FileIO.h"
#include "common/Text.h"

namespace glimra {
namespace {

namespace fs = std::filesystem;

std::string TempPath(const std::string& name) {
    return PathToUtf8(fs::temp_directory_path() / ("glimra-version-" + name));
}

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
    const std::string path = TempPath("read.ini");
    for (const auto& c : cases) {
        WriteFileAtomically(path, c.bytes);
        EXPECT_EQ(ReadVersionText(path), c.expected);
    }
    fs::remove(PathFromUtf8(path));
}

TEST(VersionText, MissingFileIsEmpty) {
    EXPECT_EQ(ReadVersionText(TempPath("none/x.ini")), "");
}

TEST(VersionText, WriterEndsEveryLineWithCrLf) {
    const std::string path = TempPath("write.ini");
    WriteVersionText(path, "2.7.1\nrc");
    EXPECT_EQ(ReadWholeFile(path), "2.7.1\r\nrc\r\n");
    EXPECT_EQ(ReadVersionText(path), "2.7.1\r\nrc");
    WriteVersionText(TempPath("none/x.ini"), "2.7.1"); // swallowed
    fs::remove(PathFromUtf8(path));
}

} // namespace
} // namespace glimra
