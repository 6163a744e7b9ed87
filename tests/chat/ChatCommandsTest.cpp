/*
 * Checks how a received chat payload is split into fields, recognised as a reply and turned into
 * display lines, together with the bad-word search and the colour-text reader. Most cases hand a
 * whole payload to HandleChatPacket with a fake display and a fake notice port, then compare what
 * those two recorded. The display gets the room's lines, while the notices get the error for a
 * payload too short to hold a command. Payloads are in code page 949, as on the wire, and the
 * expected lines are in UTF-8.
 */
#include "chat/ChatCommands.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "chat/ChatFrame.h"
#include "common/Cp949.h"
#include "common/Errors.h"

namespace glimra {
namespace {

// A display that refuses colour texts it cannot read, as the real one does.
struct TFakeDisplay : TChatDisplayPort {
    std::vector<std::string> lines; // "line|colour"
    void AppendChatLine(const std::string& line, const std::string& colourText) override {
        // The "bad colour text" case depends on this throw: HandleChatPacket has to absorb it,
        // since the test expects no line, no notice and no escaping exception.
        if (!ReadColourText(colourText))
            throw TConvertError("not a colour: " + colourText);
        lines.push_back(line + "|" + colourText);
    }
};

struct TFakeNotices : TChatNoticePort {
    std::vector<std::string> shown;
    void ShowMessage(const std::string& text) override { shown.push_back(text); }
};

// Puts the five header fields in front, so that rest begins at the sixth, the command. The
// literals are broken after "\x01" wherever a hex digit follows, because the escape would
// otherwise swallow that digit: "\x011" is one character, not a separator and a "1".
std::string Payload(std::string_view rest) {
    return std::string("A\x01S\x01") + "1.2.3.4\x01tokyo\x01" + "0.0.0.0\x01" + std::string(rest);
}

TEST(ChatCommandsTest, SplitFieldsKeepsEmptyFields) {
    const struct {
        // Each separator adds a field, even at the end of the text: one separator alone gives two
        // empty fields, and the empty text still gives one.
        std::string text;
        std::vector<std::string> fields;
    } cases[] = {
        {"", {""}},
        {"one", {"one"}},
        {"a\x01\x01"
         "b",
         {"a", "", "b"}},
        {"a\x01", {"a", ""}},
        {"\x01", {"", ""}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitFields(c.text, kFieldSeparator), c.fields) << c.text;
}

// The number of arguments must match exactly: one for the user count, two for a room line. A
// trailing separator therefore spoils a reply, because "7" followed by a separator is two
// arguments, the second empty.
TEST(ChatCommandsTest, RepliesBecomeDisplayLines) {
    const std::string hangul = Utf8ToCp949("(김) 안녕");
    const struct {
        const char* name;
        std::string payload;
        std::vector<std::string> lines;
    } cases[] = {
        {"user count",
         Payload("REPLY_CHAT_INFO\x01"
                 "7"),
         {"### MiniChat User Count = 7 ###|0"}},
        {"command trimmed",
         Payload(" \tREPLY_CHAT_INFO \x01"
                 "7"),
         {"### MiniChat User Count = 7 ###|0"}},
        {"argument not trimmed",
         Payload("REPLY_CHAT_INFO\x01 7 "),
         {"### MiniChat User Count =  7  ###|0"}},
        {"chat line in code page 949",
         Payload("REPLY_PUBLIC_MESSAGE\x01" + hangul +
                 "\x01"
                 "255"),
         {"(김) 안녕|255"}},
        {"hex colour", Payload("REPLY_PUBLIC_MESSAGE\x01hi\x01$005353FF"), {"hi|$005353FF"}},
        {"empty line",
         Payload("REPLY_PUBLIC_MESSAGE\x01\x01"
                 "0"),
         {"|0"}},
        {"three arguments",
         Payload("REPLY_PUBLIC_MESSAGE\x01hi\x01"
                 "0\x01x"),
         {}},
        {"one argument", Payload("REPLY_PUBLIC_MESSAGE\x01hi"), {}},
        {"no arguments", Payload("REPLY_PUBLIC_MESSAGE"), {}},
        {"trailing separator",
         Payload("REPLY_CHAT_INFO\x01"
                 "7\x01"),
         {}},
        {"case of the command",
         Payload("reply_chat_info\x01"
                 "7"),
         {}},
        {"a request",
         Payload("REQUEST_PUBLIC_MESSAGE\x01hi\x01"
                 "0"),
         {}},
        {"bad colour text", Payload("REPLY_PUBLIC_MESSAGE\x01hi\x01red"), {}},
    };
    for (const auto& c : cases) {
        TFakeDisplay display;
        TFakeNotices notices;
        HandleChatPacket(c.payload, display, notices);
        EXPECT_EQ(display.lines, c.lines) << c.name;
        // A payload with a full header but an unusable command or arguments is dropped without a
        // notice; only payloads that are too short are reported.
        EXPECT_TRUE(notices.shown.empty()) << c.name;
    }
}

// What a room sends is shown as one row of at most the room's line size: longer lines are cut
// at a whole character and marked, and a NUL byte is a blank rather than the line's end.
TEST(ChatCommandsTest, RoomLinesAreCutToTheRoomsSizeAndShowNulAsABlank) {
    const std::string mark(kChatLineCutMark);
    const std::string hangul = Utf8ToCp949("가"); // two bytes
    const std::size_t most = kChatMaxLineBytes;
    const struct {
        const char* name;
        std::string line;
        std::string shown;
    } cases[] = {
        {"just fits", std::string(most, 'a'), std::string(most, 'a')},
        {"one byte over", std::string(most + 1, 'a'), std::string(most, 'a') + mark},
        {"a megabyte", std::string(1 << 20, 'a'), std::string(most, 'a') + mark},
        {"line breaks", std::string(200000, '\r'), std::string(most, '\r') + mark},
        {"Hangul across the cut",
         "a" +
             [&] {
                 std::string run;
                 // One letter and most / 2 syllables are one byte over an even limit, so the cut
                 // falls inside the last syllable, which goes as a whole. With a limit of 10, 11
                 // bytes come in, and the letter and four syllables, 9 bytes, stay.
                 for (std::size_t i = 0; i < most / 2; ++i)
                     run += hangul;
                 return run;
             }(),
         "a" +
             [] {
                 std::string run;
                 for (std::size_t i = 0; i < kChatMaxLineBytes / 2 - 1; ++i)
                     run += "가";
                 return run;
             }() +
             mark},
        {"NUL inside", std::string("first\0tail", 10), "first tail"},
        {"NUL only", std::string(3, '\0'), "   "},
    };
    for (const auto& c : cases) {
        // Each case runs twice, directly and then inside a packet, to show that the packet path
        // applies the same cut.
        EXPECT_EQ(RoomLineToShow(c.line), c.shown) << c.name;
        TFakeDisplay display;
        TFakeNotices notices;
        HandleChatPacket(Payload("REPLY_PUBLIC_MESSAGE\x01" + c.line + "\x01" + "0"), display,
                         notices);
        EXPECT_EQ(display.lines, std::vector<std::string>{c.shown + "|0"}) << c.name;
    }
    // The user count a room claims is a room line too.
    TFakeDisplay display;
    TFakeNotices notices;
    HandleChatPacket(Payload("REPLY_CHAT_INFO\x01" + std::string(1 << 20, '9')), display, notices);
    ASSERT_EQ(display.lines.size(), 1u);
    // The limit covers the prefix too, so the digits get only what it leaves, and the text that
    // normally follows the count is cut off. The mark comes on top of the limit.
    EXPECT_EQ(display.lines[0], std::string(kUserCountPrefix) +
                                    std::string(most - kUserCountPrefix.size(), '9') + mark + "|0");
}

TEST(ChatCommandsTest, PayloadsOfFewerThanSixFieldsAreReportedEachTime) {
    TFakeDisplay display;
    TFakeNotices notices;
    // These have one, one and five fields; the last is a full header that lacks only its command.
    for (const std::string payload : {"", "REPLY_CHAT_INFO", "A\x01S\x01x\x01y\x01z"})
        HandleChatPacket(payload, display, notices);
    HandleChatPacket(Payload("REPLY_CHAT_INFO\x01"
                             "2"),
                     display, notices);
    EXPECT_EQ(notices.shown,
              std::vector<std::string>(3, "ErrCode : 01  -  Packet Analysis Failed.."));
    EXPECT_EQ(display.lines, std::vector<std::string>{"### MiniChat User Count = 2 ###|0"});
}

TEST(ChatCommandsTest, BadWordsAreFoundAnywhere) {
    const struct {
        const char* text;
        bool bad;
    } cases[] = {
        {"(kim) 씨발", true},
        {"앞뒤로씨발붙은말", true},
        {"(kim) 개자식", true},
        {"자식", true},
        {"좆", true},
        {"(kim) 안녕하세요 hello", false},
        {"", false},
        {"씨 발", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ContainsBadWord(c.text), c.bad) << c.text;
    // Pinning the size and both ends makes an added or lost entry show up here.
    EXPECT_EQ(BadWords().size(), 27u);
    EXPECT_EQ(BadWords().front(), "병신");
    EXPECT_EQ(BadWords().back(), "애미");
}

// A leading "$" means hexadecimal, otherwise the text is decimal. Zero is a readable colour, so
// callers must test whether there is a value, not whether it is zero.
TEST(ChatCommandsTest, ColourTextIsTheIntegerReadersText) {
    EXPECT_EQ(ReadColourText("255"), 255u);
    EXPECT_EQ(ReadColourText("0"), 0u);
    EXPECT_EQ(ReadColourText("$005353FF"), 0x005353FFu);
    EXPECT_EQ(ReadColourText("$00FF4A4A"), 0x00FF4A4Au);
    EXPECT_FALSE(ReadColourText("red"));
    EXPECT_FALSE(ReadColourText(""));
}

} // namespace
} // namespace glimra
