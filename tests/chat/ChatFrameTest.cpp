/*
 * Pins the bytes of a chat frame: a four-character marker, eight decimal digits of payload length,
 * then the payload, whose header fields come before the command. The building functions are
 * compared with literal text, and ParseHeader is given both good and broken headers.
 */
#include "chat/ChatFrame.h"

#include <gtest/gtest.h>

#include "common/Cp949.h"

namespace glimra {
namespace {

TEST(ChatFrameTest, LengthFieldIsEightZeroPaddedDigits) {
    const struct {
        // The field is only formatted here: 99999999 is accepted although ParseHeader refuses
        // lengths above kMaxFramePayload.
        std::size_t count;
        const char* field;
    } cases[] = {{0, "00000000"}, {7, "00000007"}, {1048576, "01048576"}, {99999999, "99999999"}};
    for (const auto& c : cases)
        EXPECT_EQ(MakeLengthField(c.count), c.field) << c.count;
}

TEST(ChatFrameTest, FrameIsMarkerLengthAndPayload) {
    EXPECT_EQ(BuildFrame(""), "_LS*00000000");
    EXPECT_EQ(BuildFrame("abc"), "_LS*00000003abc");
    // Lengths count code page 949 bytes: a Hangul syllable is two.
    const std::string hangul = Utf8ToCp949("가나다라마바사아자차");
    // Ten syllables make 20 bytes; substr skips the four marker characters to reach the length.
    EXPECT_EQ(BuildFrame(hangul).substr(4, 8), "00000020");
}

TEST(ChatFrameTest, CommandPayloadCarriesTheFiveHeaderFields) {
    EXPECT_EQ(BuildCommandPayload("10.0.0.5", "glimr", "REQUEST_CHAT_INFO"),
              "A\x01S\x01"
              "10.0.0.5\x01glimr\x01"
              "0.0.0.0\x01REQUEST_CHAT_INFO");
    // The data brings its own separators, and an empty address below still keeps its place as an
    // empty field.
    const std::string data = JoinFields({kRequestPublicMessage, "(kim) hi", "255"});
    EXPECT_EQ(BuildCommandPayload("", "glimr", data),
              "A\x01S\x01\x01glimr\x01"
              "0.0.0.0\x01REQUEST_PUBLIC_MESSAGE\x01(kim) hi\x01"
              "255");
}

TEST(ChatFrameTest, HeaderNeedsMarkerAndAReadableLengthUpToTheLimit) {
    const struct {
        const char* buffer;
        bool valid;
        std::size_t length;
    } cases[] = {
        {"_LS*00000003abc", true, 3},
        {"_LS*00000000", true, 0},
        {"_LS*01048576", true, kMaxFramePayload},
        {"_LS*01048577", false, 0},
        {"_LS*0000000", false, 0},  // shorter than a header
        {"_LS*0000000x", false, 0}, // not a number
        {"_LS*-0000001", false, 0},
        {"_LX*00000003abc", false, 0},
    };
    for (const auto& c : cases) {
        std::size_t length = 0;
        EXPECT_EQ(ParseHeader(c.buffer, length), c.valid) << c.buffer;
        // The length is compared only for a valid header, so callers should not read it after a
        // refusal.
        if (c.valid) {
            EXPECT_EQ(length, c.length) << c.buffer;
        }
    }
}

} // namespace
} // namespace glimra
