#include "common/Cp949.h"

#include <gtest/gtest.h>

namespace glimra {
namespace {

std::string Utf8Of(char32_t c) {
    std::string s;
    if (c < 0x80) {
        s += static_cast<char>(c);
    } else if (c < 0x800) {
        s += static_cast<char>(0xC0 | (c >> 6));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        s += static_cast<char>(0xE0 | (c >> 12));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    }
    return s;
}

TEST(Cp949, KnownBytes) {
    EXPECT_EQ(Utf8ToCp949("가"), "\xB0\xA1");
    EXPECT_EQ(Utf8ToCp949("알림말"), "\xBE\xCB\xB8\xB2\xB8\xBB");
    EXPECT_EQ(Utf8ToCp949("F8 키"), "F8 \xC5\xB0");
    EXPECT_EQ(Cp949ToUtf8("\xB0\xA1 a"), "가 a");
}

TEST(Cp949, EveryHangulSyllableRoundTripsAsTwoBytes) {
    for (char32_t c = 0xAC00; c <= 0xD7A3; ++c) {
        const std::string utf8 = Utf8Of(c);
        const std::string bytes = Utf8ToCp949(utf8);
        ASSERT_EQ(bytes.size(), 2u) << static_cast<unsigned>(c);
        ASSERT_EQ(Cp949ToUtf8(bytes), utf8) << static_cast<unsigned>(c);
    }
}

TEST(Cp949, LengthCountsCp949Bytes) {
    EXPECT_EQ(Cp949Length(""), 0u);
    EXPECT_EQ(Cp949Length("abc"), 3u);
    EXPECT_EQ(Cp949Length("가나a"), 5u); // 7 bytes in UTF-8
}

TEST(Cp949, CharactersOutsideTheCodePageBecomeQuestionMarks) {
    EXPECT_EQ(Utf8ToCp949("a\xE2\x82\xBF"
                          "b"),
              "a?b"); // the bitcoin sign
    // Beyond the basic plane the system gives one mark per UTF-16 unit.
    EXPECT_EQ(Utf8ToCp949("a\xF0\x9F\x98\x80"
                          "b"),
              "a??b");
}

TEST(Cp949, CutNeverSplitsADoubleByteCharacter) {
    const std::string bytes = Utf8ToCp949("a가나");
    EXPECT_EQ(CutCp949(bytes, 5), bytes);
    EXPECT_EQ(CutCp949(bytes, 4), bytes.substr(0, 3));
    EXPECT_EQ(CutCp949(bytes, 2), "a");
    EXPECT_EQ(CutCp949(bytes, 0), "");
}

} // namespace
} // namespace glimra
