#include "common/Text.h"

#include <gtest/gtest.h>

#include "common/Errors.h"

namespace glimra {
namespace {

TEST(TrimControl, RemovesBytesUpToBlankAtBothEndsOnly) {
    // clang-format off
    const struct {
        std::string in, out;
    } cases[] = {
        {"", ""},
        {" \t\r\n", ""},
        {"  1 ", "1"},
        {std::string("\x01\x1f" "a b\x20\x00", 7), "a b"},
        {"\x7f" "x", "\x7f" "x"}, // DEL is above the blank
        {" 가나 ", "가나"},
    };
    // clang-format on
    for (const auto& c : cases)
        EXPECT_EQ(TrimControl(c.in), c.out) << '[' << c.in << ']';
}

TEST(FoldAscii, TouchesOnlyAsciiLetters) {
    EXPECT_EQ(FoldAscii("MSNMSGR.EXE"), "msnmsgr.exe");
    EXPECT_EQ(FoldAscii("KMPlayer 플레이어 [Ä]"), "kmplayer 플레이어 [Ä]");
    EXPECT_TRUE(EqualsFolded("Option", "OPTION"));
    EXPECT_FALSE(EqualsFolded("Option", "Options"));
}

TEST(StrToInt, AcceptedForms) {
    // clang-format off
    const struct {
        const char* text;
        int value;
    } cases[] = {
        {"0", 0},           {"76", 76},       {"  76", 76},          {"+5", 5},
        {"-1", -1},         {" -12", -12},    {"$1F", 31},           {"$ff", 255},
        {"-$10", -16},      {"007", 7},       {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},     {"$FFFFFFFF", -1},
    };
    // clang-format on
    for (const auto& c : cases) {
        EXPECT_EQ(StrToInt(c.text), c.value) << c.text;
        EXPECT_EQ(TryStrToInt(c.text), c.value) << c.text;
    }
}

TEST(StrToInt, RejectedFormsRaise) {
    // clang-format off
    const char* cases[] = {"",    " ",   "-",   "$",      "12 ",        "1.5",        "abc",
                           "0x1F", "1e3", "$G1", "- 1",   "2147483648", "$100000000", "76a",
                           "\t7"};
    // clang-format on
    for (const char* text : cases) {
        EXPECT_THROW(StrToInt(text), TConvertError) << '[' << text << ']';
        EXPECT_FALSE(TryStrToInt(text).has_value()) << '[' << text << ']';
    }
}

TEST(SplitLines, EveryLineEndAndNul) {
    using Lines = std::vector<std::string>;
    EXPECT_EQ(SplitLines(""), Lines{});
    EXPECT_EQ(SplitLines("a"), Lines{"a"});
    EXPECT_EQ(SplitLines("a\r\n"), Lines{"a"});
    EXPECT_EQ(SplitLines("a\rb\nc\r\nd"), (Lines{"a", "b", "c", "d"}));
    EXPECT_EQ(SplitLines("a\n\nb"), (Lines{"a", "", "b"}));
    EXPECT_EQ(SplitLines("a\n\r\nb"), (Lines{"a", "", "b"}));
    EXPECT_EQ(SplitLines(std::string("a\nb\0c\nd", 7)), (Lines{"a", "b"}));
}

TEST(Paths, Utf8RoundTripWithHangul) {
    const std::string name = "설정/Ostrel060216.ini";
    EXPECT_EQ(PathToUtf8(PathFromUtf8(name)), name);
}

} // namespace
} // namespace glimra
