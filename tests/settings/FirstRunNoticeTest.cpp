#include "settings/FirstRunNotice.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <optional>
#include <string>

#include "support/TempFolder.h"
#include "common/Errors.h"
#include "common/FileIO.h"

namespace glimra {
namespace {

std::optional<std::string> ReadBytes(const std::string& path) {
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    if (!in)
        return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(FirstRunNoticeTest, ShownOnlyForZeroOrNothingAndMarkedBeforeItShows) {
    const struct {
        const char* name;
        std::optional<std::string> before; // no file when empty
        bool shown;
        std::string after;
    } cases[] = {
        {"no file", std::nullopt, true, "[option]\r\nBeforeExcute=1\r\n"},
        {"no key", "[option]\r\nCheck_sound=1\r\n", true,
         "[option]\r\nCheck_sound=1\r\nBeforeExcute=1\r\n"},
        {"key only in another section", "[web]\r\nBeforeExcute=1\r\n", true,
         "[web]\r\nBeforeExcute=1\r\n[option]\r\nBeforeExcute=1\r\n"},
        {"zero", "[option]\r\nBeforeExcute=0\r\nCheck_sound=1\r\n", true,
         "[option]\r\nBeforeExcute=1\r\nCheck_sound=1\r\n"},
        {"zero with blanks, other case", "[OPTION]\r\nbeforeexcute =  0 \r\n", true,
         "[OPTION]\r\nBeforeExcute=1\r\n"},
        {"quoted zero", "[option]\r\nBeforeExcute=\"0\"\r\n", true,
         "[option]\r\nBeforeExcute=1\r\n"},
        {"one", "[option]\r\nBeforeExcute=1\r\n", false, "[option]\r\nBeforeExcute=1\r\n"},
        {"two", "[option]\r\nBeforeExcute=2\r\n", false, "[option]\r\nBeforeExcute=2\r\n"},
        {"double zero", "[option]\r\nBeforeExcute=00\r\n", false,
         "[option]\r\nBeforeExcute=00\r\n"},
        {"empty value", "[option]\r\nBeforeExcute=\r\n", false, "[option]\r\nBeforeExcute=\r\n"},
    };
    for (const auto& c : cases) {
        test::TTempFolder folder("first-run");
        const std::string path = folder.File("Ostrel060216.ini");
        if (c.before)
            WriteFileAtomically(path, *c.before);
        EXPECT_EQ(ClaimFirstRunNotice(path), c.shown) << c.name;
        EXPECT_EQ(ReadBytes(path), c.after) << c.name;
    }
}

TEST(FirstRunNoticeTest, TheSecondStartShowsNothing) {
    test::TTempFolder folder("first-run");
    const std::string path = folder.File("Ostrel060216.ini");
    EXPECT_TRUE(ClaimFirstRunNotice(path));
    EXPECT_FALSE(ClaimFirstRunNotice(path));
}

// The caller must not show a notice it could not mark as seen.
TEST(FirstRunNoticeTest, AMarkThatCannotBeWrittenThrows) {
    test::TTempFolder folder("first-run");
    const std::string path = folder.File("Ostrel060216.ini");
    std::filesystem::create_directory(folder.Path() / "Ostrel060216.ini");
    EXPECT_THROW(ClaimFirstRunNotice(path), TFileError);
}

} // namespace
} // namespace glimra
