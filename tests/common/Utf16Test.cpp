#include "common/Utf16.h"

#include <gtest/gtest.h>

namespace glimra {
namespace {

using namespace std::string_literals;

TEST(Utf16, ConvertsBothWays) {
    const struct {
        std::string utf8, utf16le;
    } cases[] = {
        {"", ""},
        {"A=1\r\n", "A\0=\0001\0\r\0\n\0"s},
        {"가", "\x00\xAC"s},                       // U+AC00
        {"€", "\xAC\x20"},                         // U+20AC, three UTF-8 bytes
        {"\xF0\x9F\x98\x80", "\x3D\xD8\x00\xDE"s}, // U+1F600, a surrogate pair
        {"\xEF\xBF\xBF", "\xFF\xFF"},              // U+FFFF, the last of the basic plane
        {"\xF4\x8F\xBF\xBF", "\xFF\xDB\xFF\xDF"},  // U+10FFFF, the last of all
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utf8ToUtf16Le(c.utf8), c.utf16le) << c.utf8;
        EXPECT_EQ(Utf16LeToUtf8(c.utf16le), c.utf8) << c.utf8;
    }
}

TEST(Utf16, BrokenSequencesBecomeReplacementCharacters) {
    const std::string fffd = "\xEF\xBF\xBD";
    const struct {
        std::string utf16le, utf8;
    } fromUtf16[] = {
        {"\x3D\xD8", fffd}, // a high surrogate at the end
        {"\x3D\xD8"
         "A\0"s,
         fffd + "A"}, // a high surrogate without its partner
        {"\x00\xDE"
         "A\0"s,
         fffd + "A"},   // a low surrogate alone
        {"A\0B"s, "A"}, // half a unit at the end
    };
    for (const auto& c : fromUtf16)
        EXPECT_EQ(Utf16LeToUtf8(c.utf16le), c.utf8);

    const struct {
        std::string utf8, utf16le;
    } fromUtf8[] = {
        {"\xFF", "\xFD\xFF"},     // never a UTF-8 byte
        {"\xEA\xB0", "\xFD\xFF"}, // cut short at the end
        {"\xEA\xB0"
         "A",
         "\xFD\xFF"
         "A\0"s},                         // cut short before an ASCII byte
        {"\xC0\x80", "\xFD\xFF\xFD\xFF"}, // an overlong NUL: two broken bytes
        {"\xE0\x80\x80", "\xFD\xFF"},     // overlong in three bytes
        {"\xED\xA0\x80", "\xFD\xFF"},     // a surrogate written as UTF-8
        {"\x80"
         "A",
         "\xFD\xFF"
         "A\0"s}, // a trail byte alone
    };
    for (const auto& c : fromUtf8)
        EXPECT_EQ(Utf8ToUtf16Le(c.utf8), c.utf16le);

    EXPECT_EQ(ValidUtf8("a\xFF"
                        "b가"),
              "a" + fffd + "b가");
}

} // namespace
} // namespace glimra
