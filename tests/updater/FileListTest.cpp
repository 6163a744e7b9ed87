/*
 * Pins the rules by which a downloaded text of alternating names and sizes becomes a list of files
 * to install. Splitting yields raw items, ParseFileList pairs them up, and every listed name must
 * pass the name rules before the list counts as usable. The cases are tables of input and expected
 * result, and a failed one prints its input.
 */
#include "updater/FileList.h"

#include <gtest/gtest.h>

namespace glimra {
namespace {

std::vector<std::string> Split(std::string_view text) {
    std::vector<std::string> items;
    SplitFileList(text, items);
    return items;
}

// Blanks before an item are dropped but those after it stay, so "a; 10 ;b" gives "10 " and
// trimming is left to the caller. Empty items vanish. Quotes shield separators even in the middle
// of an item and remain part of it. A NUL ends the text; that case passes its length because a
// bare literal would already stop there.
TEST(SplitFileList, SeparatorsBlanksAndQuotes) {
    const struct {
        std::string text;
        std::vector<std::string> items;
    } cases[] = {
        {"a;1;b", {"a", "1", "b"}},
        {"a; 10 ;b\r\n20", {"a", "10 ", "b", "20"}},
        {"a;10\nb;20\r\n", {"a", "10", "b", "20"}},
        {"a;;1;;\r\n\r\n;b;2", {"a", "1", "b", "2"}},
        {"  a b ;1", {"a b ", "1"}},
        {"'a;b';1", {"'a;b'", "1"}},
        {"\"x\r\ny\";2", {"\"x\r\ny\"", "2"}},
        {"a'b;c'd;3", {"a'b;c'd", "3"}},
        {"'a\";1", {"'a\";1"}},  // a quote closes only with its own kind; unclosed runs to the end
        {"\tA;1", {"\tA", "1"}}, // only spaces and line breaks are skipped before an item
        {std::string("a;1\0b;2", 7), {"a", "1"}},
        {"", {}},
        {" \r\n ;; ", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Split(c.text), c.items) << c.text;
}

TEST(SplitFileList, AppendsToTheList) {
    std::vector<std::string> items{"kept"};
    SplitFileList("a;1", items);
    EXPECT_EQ(items, (std::vector<std::string>{"kept", "a", "1"}));
}

// The last slash, backslash, equals sign or ampersand decides, so get.php?id=7&file=a.dll yields
// a.dll. A text that ends in a separator yields an empty name.
TEST(ExtractUrlFileName, PartAfterTheLastSeparator) {
    const struct {
        std::string url, name;
    } cases[] = {
        {"http://host/update/glimra/Ostrel.exe", "Ostrel.exe"},
        {"http://host/get.php?id=7&file=a.dll", "a.dll"},
        {"http://host/get?x=1&y", "y"},
        {"sub\\a.dll", "a.dll"},
        {"a/b\\c=d&e", "e"},
        {"plain.txt", "plain.txt"},
        {"http://host/dir/", ""},
        {"a=", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExtractUrlFileName(c.url), c.name) << c.url;
}

// Device names are caught in any case, in subfolders, with an extension and with a blank before
// the dot, as in "NUL .txt". The saved part counts too: "a=con" would be stored as con and "a="
// under no name.
TEST(IsSafeReleaseName, RefusesNamesThatLeaveOrAliasTheProgramDirectory) {
    for (const std::string name : {
             "",          "..\\x.dll", "../x.dll",    "a/../b",   "a\\..\\b", "..",
             "C:\\x.exe", "C:x.exe",   "a:b",         "/x",       "\\x",      "\\\\host\\share\\x",
             "a//b",      "a\\\\b",    "a/",          "CON",      "con.txt",  "Con.tar.gz",
             "nul ",      "NUL .txt",  "aux.",        "COM1.dll", "lpt9",     "sub/prn",
             "CONIN$",    "conout$.x", "com\xC2\xB9", "LPT0",     "x?",       "x*",
             "a<b",       "a>b",       "a|b",         "a\"b",     "a.",       "a ",
             "sub./a",    "x\ty",      "x\x01",       "a=",       "a=con",    "x&aux.txt",
             "a=b.",
         })
        EXPECT_FALSE(IsSafeReleaseName(name)) << name;
    EXPECT_FALSE(IsSafeReleaseName(std::string("a\0b", 3)));
}

// Near misses that must stay usable: COM10 and nul1.txt merely begin like a device, and "dl=b.exe"
// is saved as plain b.exe.
TEST(IsSafeReleaseName, AcceptsPlainNamesFoldersAndHangul) {
    for (const std::string name : {"Ostrel.exe", "sub/a.dll", "sub\\deep\\a.dll", "한글.txt",
                                   ".hidden", "a..b", "console.exe", "COM10", "LPT", "nul1.txt",
                                   "CONOUT", "a b.txt", "'quoted'", "a;b", "dl=b.exe", "a&b.txt"})
        EXPECT_TRUE(IsSafeReleaseName(name)) << name;
}

TEST(ParseFileList, ReadsPairsWithTrimmedSizes) {
    const TFileList list = ParseFileList("Ostrel.exe; 10 \r\nsub/a.dll;\t20\r\n한글.txt;$10");
    ASSERT_EQ(list.problem, TFileListProblem::kNone);
    ASSERT_EQ(list.files.size(), 3u);
    EXPECT_EQ(list.files[0].name, "Ostrel.exe");
    EXPECT_EQ(list.files[0].savedName, "Ostrel.exe");
    EXPECT_EQ(list.files[0].size, 10);
    EXPECT_EQ(list.files[1].name, "sub/a.dll");
    EXPECT_EQ(list.files[1].savedName, "a.dll");
    EXPECT_EQ(list.files[1].size, 20);
    EXPECT_EQ(list.files[2].savedName, "한글.txt");
    // A dollar sign marks hexadecimal, so $10 is 16 and the total becomes 10 + 20 + 16 = 46.
    EXPECT_EQ(list.files[2].size, 16);
    EXPECT_EQ(list.totalSize, 46);
}

TEST(ParseFileList, TotalIsSixtyFourBitSumOfSignedSizes) {
    // The sum of the two largest 32-bit sizes no longer fits 32 signed bits, so the adding must
    // happen in 64.
    EXPECT_EQ(ParseFileList("a;2147483647;b;2147483647").totalSize, 4294967294);
    EXPECT_EQ(ParseFileList("a;-1;b;5").totalSize, 4);
    EXPECT_EQ(ParseFileList("").totalSize, 0);
    EXPECT_TRUE(ParseFileList("").files.empty());
    EXPECT_EQ(ParseFileList("").problem, TFileListProblem::kNone);
}

// Checks run in the order count, sizes, names. A name is also refused when its saved form repeats,
// ignoring case, since a.dll and sub/a.dll would overwrite each other, or when it collides with
// the staging folder, the commit record or the suffix of old files.
TEST(ParseFileList, Problems) {
    const struct {
        std::string text;
        TFileListProblem problem;
    } cases[] = {
        {"a;1;b", TFileListProblem::kOddItemCount},
        {"..\\x;y;z", TFileListProblem::kOddItemCount}, // the count is looked at first
        {"a;x", TFileListProblem::kSizeNotInteger},
        {"a;1.5", TFileListProblem::kSizeNotInteger},
        {"a;2147483648", TFileListProblem::kSizeNotInteger},
        {"a;1 2", TFileListProblem::kSizeNotInteger},
        {"..\\x;1;b;y", TFileListProblem::kSizeNotInteger}, // sizes before names
        {"..\\x.dll;1", TFileListProblem::kForbiddenName},
        {"a;1;CON;2", TFileListProblem::kForbiddenName},
        {"update.staging;1", TFileListProblem::kForbiddenName},
        {"sub/UPDATE.Staging;1", TFileListProblem::kForbiddenName},
        {"commit;1", TFileListProblem::kForbiddenName},
        {"Ostrel.exe.update-old;1", TFileListProblem::kForbiddenName},
        {"x.UPDATE-OLD;1", TFileListProblem::kForbiddenName},
        {"a.dll;1;A.DLL;2", TFileListProblem::kForbiddenName},
        {"a.dll;1;sub/a.dll;2", TFileListProblem::kForbiddenName},
        {"get?f=a;1", TFileListProblem::kForbiddenName},
    };
    for (const auto& c : cases) {
        const TFileList list = ParseFileList(c.text);
        EXPECT_EQ(list.problem, c.problem) << c.text;
        // No partial list may come out, or a caller could install the entries before the bad one.
        EXPECT_TRUE(list.files.empty()) << c.text;
    }
}

} // namespace
} // namespace glimra
