#include "support/TempFolder.h"
#include "support/Utf16Le.h"
#include "common/IniProfile.h"

#include <filesystem>
#include <gtest/gtest.h>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#else
#include <unistd.h>
#endif

#include "common/Cp949.h"
#include "common/Errors.h"
#include "common/FileIO.h"
#include "common/Text.h"

namespace glimra {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

const std::string kUtf16Bom = "\xFF\xFE";
const std::string kUtf8Bom = "\xEF\xBB\xBF";

using test::Le;

class IniFile : public ::testing::Test {
protected:
    std::string PathOf(const std::string& name) const { return PathToUtf8(dir_ / name); }
    std::string WriteRaw(const std::string& name, const std::string& bytes) const {
        WriteFileAtomically(PathOf(name), bytes);
        return PathOf(name);
    }

    test::TTempFolder temp_{"ini"};
    fs::path dir_ = temp_.Path();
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

struct TKeepCase {
    const char* name;
    std::string before, after;
};

// Check_sound is replaced, ChatNick is new, CheckMouse already reads as written.
TEST_F(IniFile, WritesChangeOnlyTheirLinesInTheFilesEncoding) {
    const TKeepCase cases[] = {
        {"code page 949",
         "; \xBC\xB3\xC1\xA4\r\n[option]\r\nCheck_sound=0\r\nCheckMouse = "
         "0\r\nMine=\xB0\xAA\r\n\r\n"
         "[other]\r\nCheck_sound=0\r\n",
         "; \xBC\xB3\xC1\xA4\r\n[option]\r\nCheck_sound=1\r\nCheckMouse = 0\r\nMine=\xB0\xAA\r\n"
         "ChatNick=\xB3\xAA\xB1\xD7\xB3\xD7\r\n\r\n[other]\r\nCheck_sound=0\r\n"},
        {"UTF-16LE with its byte order mark",
         kUtf16Bom + Le(u"; 설정\r\n[option]\r\nCheck_sound=0\r\nCheckMouse = 0\r\nMine=값\r\n\r\n"
                        u"[other]\r\nCheck_sound=0\r\n"),
         kUtf16Bom + Le(u"; 설정\r\n[option]\r\nCheck_sound=1\r\nCheckMouse = 0\r\nMine=값\r\n"
                        u"ChatNick=나그네\r\n\r\n[other]\r\nCheck_sound=0\r\n")},
        {"UTF-8 with its byte order mark",
         kUtf8Bom + "; 설정\r\n[option]\r\nCheck_sound=0\r\nCheckMouse = 0\r\nMine=값\r\n\r\n"
                    "[other]\r\nCheck_sound=0\r\n",
         kUtf8Bom + "; 설정\r\n[option]\r\nCheck_sound=1\r\nCheckMouse = 0\r\nMine=값\r\n"
                    "ChatNick=나그네\r\n\r\n[other]\r\nCheck_sound=0\r\n"},
        {"no line end after the last key", "[option]\r\nCheckMouse = 0",
         "[option]\r\nCheckMouse = 0\r\nCheck_sound=1\r\nChatNick=\xB3\xAA\xB1\xD7\xB3\xD7\r\n"},
        {"no line end and no section", "; old\nCheckMouse=1",
         "; old\nCheckMouse=1\n[option]\nCheck_sound=1\nChatNick=\xB3\xAA\xB1\xD7\xB3\xD7\n"
         "CheckMouse=0\n"},
        {"UTF-16LE cut in the middle of a unit",
         kUtf16Bom + Le(u"[option]\r\nCheck_sound=0\r\n") + "\x41",
         kUtf16Bom + Le(u"[option]\r\nCheck_sound=1\r\nChatNick=나그네\r\nCheckMouse=0\r\n") +
             "\x41"},
    };
    for (const TKeepCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = WriteRaw("keep.ini", c.before);
        WriteIniValues(path, "option",
                       {{"Check_sound", "1"}, {"ChatNick", "나그네"}, {"CheckMouse", "0"}});
        EXPECT_EQ(ReadWholeFile(path), c.after);
        EXPECT_EQ(ReadIniValue(path, "option", "Check_sound", ""), "1");
        EXPECT_EQ(ReadIniValue(path, "option", "ChatNick", ""), "나그네");
        EXPECT_EQ(ReadIniValue(path, "option", "CheckMouse", ""), "0");
    }
}

TEST_F(IniFile, KeysAreReadInEveryEncoding) {
    const std::string text = "[option]\r\nnick = \"글 림\" \r\n";
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"code page 949", "[option]\r\nnick = \"\xB1\xDB \xB8\xB2\" \r\n"},
        {"UTF-8", kUtf8Bom + text},
        {"UTF-16LE", kUtf16Bom + Le(u"[option]\r\nnick = \"글 림\" \r\n")},
        {"UTF-16LE, LF only", kUtf16Bom + Le(u"[option]\nnick = \"글 림\" \n")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadIniValue(WriteRaw("read.ini", c.bytes), "OPTION", "Nick", ""), "글 림")
            << c.name;
}

// A UTF-8 value in a code page 949 file reads as whatever code page 949 makes of it; written
// back as read, it must not turn into question marks, and the file is not even rewritten.
TEST_F(IniFile, AValueThatAlreadyReadsAsWrittenKeepsItsBytes) {
    const std::string before = "[option]\r\nChatNick=\xEA\xB8\x80\xEB\xA6\xBC\xEB\x9D\xBC\r\n";
    const std::string path = WriteRaw("utf8.ini", before);
    const std::string nick = ReadIniValue(path, "option", "ChatNick", "");
    EXPECT_NE(nick, "글림라");
    fs::create_directory(path + ".tmp"); // any replacement of the file would now throw
    EXPECT_NO_THROW(WriteIniValue(path, "option", "ChatNick", nick));
    EXPECT_EQ(ReadWholeFile(path), before);
}

#ifdef _WIN32
// Another program's handle that shares the file with nobody.
class TExclusiveHold {
public:
    explicit TExclusiveHold(const fs::path& path) {
        _wsopen_s(&fd_, path.c_str(), _O_RDONLY | _O_BINARY, _SH_DENYRW, _S_IREAD);
    }
    TExclusiveHold(const TExclusiveHold&) = delete;
    TExclusiveHold& operator=(const TExclusiveHold&) = delete;
    ~TExclusiveHold() {
        if (fd_ >= 0)
            _close(fd_);
    }
    bool Held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};
#endif

TEST_F(IniFile, AFileThatCannotBeReadIsNeverReplaced) {
    const std::string bytes = "; mine\r\n[option]\r\na=1\r\n";
    auto expectKept = [&](const std::string& path) {
        EXPECT_EQ(ReadFileContents(path).state, TFileState::kUnreadable);
        EXPECT_EQ(ReadIniValue(path, "option", "a", "default"), "default");
        EXPECT_THROW(WriteIniValue(path, "option", "a", "2"), TFileError);
        EXPECT_FALSE(fs::exists(path + ".tmp"));
    };
    {
        SCOPED_TRACE("a directory in its place");
        fs::create_directory(dir_ / "dir.ini");
        expectKept(PathOf("dir.ini"));
        EXPECT_TRUE(fs::is_directory(dir_ / "dir.ini"));
    }
    const std::string path = WriteRaw("locked.ini", bytes);
#ifdef _WIN32
    {
        SCOPED_TRACE("held open by another program");
        const TExclusiveHold hold(dir_ / "locked.ini");
        ASSERT_TRUE(hold.Held());
        expectKept(path);
    }
#else
    if (geteuid() != 0) { // root reads whatever the permissions say
        SCOPED_TRACE("no permission to read");
        fs::permissions(path, fs::perms::none);
        expectKept(path);
        fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
    }
#endif
    EXPECT_EQ(ReadWholeFile(path), bytes);
    EXPECT_EQ(ReadFileContents(PathOf("none.ini")).state, TFileState::kMissing);
    EXPECT_EQ(ReadFileContents(PathOf("no-dir/none.ini")).state, TFileState::kMissing);
}

} // namespace
} // namespace glimra
