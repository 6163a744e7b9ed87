#include "common/IniProfile.h"

#include <filesystem>
#include <gtest/gtest.h>

#include "common/Cp949.h"
#include "common/Errors.h"
#include "common/FileIO.h"
#include "common/Text.h"

namespace glimra {
namespace {

namespace fs = std::filesystem;

class IniFile : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("glimra-ini-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string PathOf(const std::string& name) const { return PathToUtf8(dir_ / name); }
    std::string WriteRaw(const std::string& name, const std::string& bytes) const {
        WriteFileAtomically(PathOf(name), bytes);
        return PathOf(name);
    }

    fs::path dir_;
};

TEST_F(IniFile, ReadRules) {
    const std::string path = WriteRaw("o.ini", "; comment=1\r\n"
                                               "[Other]\r\n"
                                               "Key=other\r\n"
                                               "  [ OPTION ]  \r\n"
                                               "plain=abc\r\n"
                                               "  spaced  =   a b  \r\n"
                                               "quoted=\"  q  \"\r\n"
                                               "single='s'\r\n"
                                               "half=\"open\r\n"
                                               "empty=\r\n"
                                               "CaseKey=Value\r\n"
                                               "dup=first\r\n"
                                               "dup=second\r\n"
                                               "noequals\r\n"
                                               "korean=" +
                                                   Utf8ToCp949("가나다") + "\r\n");
    const struct {
        const char *key, *expected;
    } cases[] = {
        {"plain", "abc"},     {"spaced", "a b"},  {"quoted", "  q  "},  {"single", "s"},
        {"half", "\"open"},   {"empty", ""},      {"casekey", "Value"}, {"CASEKEY", "Value"},
        {"dup", "first"},     {"missing", "def"}, {"noequals", "def"},  {"Key", "def"},
        {"korean", "가나다"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadIniValue(path, "option", c.key, "def"), c.expected) << c.key;
    EXPECT_EQ(ReadIniValue(path, "other", "key", "def"), "other");
}

TEST_F(IniFile, MissingFileGivesTheDefault) {
    EXPECT_EQ(ReadIniValue(PathOf("none.ini"), "option", "x", "0"), "0");
    EXPECT_EQ(ReadIniValue(PathOf("no-dir/none.ini"), "option", "x", ""), "");
}

TEST_F(IniFile, ValuesAreCutTo2047Bytes) {
    std::string syllables;
    for (int i = 0; i < 1100; ++i)
        syllables += "\xB0\xA1"; // "가"
    const std::string path = WriteRaw("long.ini", "[option]\r\nlong=" + std::string(3000, 'x') +
                                                      "\r\nhangul=a" + syllables + "\r\n");
    EXPECT_EQ(ReadIniValue(path, "option", "long", "").size(), 2047u);
    // "a" and 1023 whole syllables fill 2047 bytes; no half syllable is left at the end.
    EXPECT_EQ(Utf8ToCp949(ReadIniValue(path, "option", "hangul", "")),
              "a" + syllables.substr(0, 2046));
}

TEST_F(IniFile, FirstWriteCreatesTheFileInCp949WithCrLf) {
    const std::string path = PathOf("new.ini");
    WriteIniValue(path, "option", "ChatNick", "나그네");
    EXPECT_EQ(ReadWholeFile(path), "[option]\r\nChatNick=" + Utf8ToCp949("나그네") + "\r\n");
    EXPECT_EQ(ReadIniValue(path, "OPTION", "chatnick", ""), "나그네");
}

TEST_F(IniFile, WritesUpdateInPlaceAndKeepEverythingElse) {
    const std::string path = WriteRaw("keep.ini", "; mine\r\n"
                                                  "[option]\r\n"
                                                  "A = 1\r\n"
                                                  "\r\n"
                                                  "B=2\r\n"
                                                  "\r\n"
                                                  "[later]\r\n"
                                                  "C=3\r\n");
    WriteIniValue(path, "Option", "a", "10");
    WriteIniValue(path, "option", "New", "x");
    WriteIniValue(path, "third", "D", "4");
    EXPECT_EQ(ReadWholeFile(path), "; mine\r\n"
                                   "[option]\r\n"
                                   "a=10\r\n"
                                   "\r\n"
                                   "B=2\r\n"
                                   "New=x\r\n"
                                   "\r\n"
                                   "[later]\r\n"
                                   "C=3\r\n"
                                   "[third]\r\n"
                                   "D=4\r\n");
}

TEST_F(IniFile, FailedWriteRaisesAndLeavesNoTemporaryFile) {
    EXPECT_THROW(WriteIniValue(PathOf("missing-dir/x.ini"), "option", "a", "1"), TFileError);
    const std::string path = WriteRaw("old.ini", "[option]\r\na=1\r\n");
    fs::create_directory(dir_ / "old.ini.tmp"); // the temporary file cannot be created
    EXPECT_THROW(WriteIniValue(path, "option", "a", "2"), TFileError);
    EXPECT_EQ(ReadIniValue(path, "option", "a", ""), "1");
}

} // namespace
} // namespace glimra
