/*
 * Checks the digest, hex and Base64 helpers against known vectors and against each other. TSha256
 * takes a message in pieces through Add and gives the digest in Finish, which must equal that of
 * the one-call Sha256Of. DecodeBase64 yields no value for bad text, which is different from an
 * empty result.
 */
#include "updater/Sha256.h"

#include <gtest/gtest.h>

namespace glimra {
namespace {

TEST(Sha256, StandardVectors) {
    EXPECT_EQ(Sha256HexOf(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(Sha256HexOf("abc"),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(Sha256HexOf("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    EXPECT_EQ(Sha256HexOf(std::string(1000000, 'a')),
              "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
    // 896-bit vector: two blocks, the padding needs a third.
    EXPECT_EQ(Sha256HexOf("abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnop"
                          "jklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu"),
              "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1");
}

TEST(Sha256, PiecesOfAnySizeGiveTheSameDigest) {
    std::string message;
    for (int i = 0; i < 300; ++i)
        message += static_cast<char>(i * 7 + 3);
    // The lengths sit around the padding limits: 55 bytes plus the 0x80 byte and the 8-byte length
    // fill one 64-byte block, while 56 need a second. The same happens one block later at 119 and
    // 120.
    for (size_t length : {0u, 55u, 56u, 63u, 64u, 65u, 119u, 120u, 128u, 300u}) {
        const std::string_view whole(message.data(), length);
        const auto expected = Sha256Of(whole);
        for (size_t piece : {1u, 3u, 63u, 64u, 65u, 100u}) {
            TSha256 sha;
            for (size_t at = 0; at < length; at += piece)
                sha.Add(message.data() + at, std::min(piece, length - at));
            EXPECT_EQ(sha.Finish(), expected) << length << " in pieces of " << piece;
        }
    }
}

TEST(HexOf, LowerCaseTwoDigitsPerByte) {
    const uint8_t bytes[] = {0x00, 0x0f, 0xa0, 0xff};
    EXPECT_EQ(HexOf(bytes, 4), "000fa0ff");
    EXPECT_EQ(HexOf(bytes, 0), "");
}

TEST(Base64, RoundTripsAndStandardVectors) {
    const struct {
        std::string bytes, text;
    } cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {std::string("\xfb\xff\x00\x3e", 4), "+/8APg=="},
    };
    // In the last case the bytes fb ff 00 split into the six-bit values 62, 63, 60 and 0, which
    // are written as +, /, 8 and A.
    for (const auto& c : cases) {
        EXPECT_EQ(EncodeBase64(c.bytes), c.text);
        EXPECT_EQ(DecodeBase64(c.text), c.bytes) << c.text;
    }
    std::string all;
    for (int i = 0; i < 256; ++i)
        all += static_cast<char>(i);
    EXPECT_EQ(DecodeBase64(EncodeBase64(all)), all);
}

TEST(Base64, TrailingLineBreakOfASignatureFileIsSkipped) {
    EXPECT_EQ(DecodeBase64("Zm9vYg==\r\n"), "foob");
    EXPECT_EQ(DecodeBase64("Zm9v \n\t"), "foo");
    EXPECT_EQ(DecodeBase64("\r\n"), "");
}

// Padding must match the bits: "Zg==" is the letter f, but "Zh==" leaves non-zero bits behind that
// letter and is refused. The URL alphabet with - and _ is refused too, as are blanks or line
// breaks before the end of the text.
TEST(Base64, RefusesAnythingElse) {
    for (const std::string text :
         {"Zg", "Zg=", "Zm9vY", "Zm9v\r\nYmFy", " Zm9v", "Zm9v YmFy",
          "Zg==Zg==", "Z===", "====", "Zm=v", "Zm9-", "Zm9_", "Zh==", "Zm9=", "Zm\x80v"})
        EXPECT_FALSE(DecodeBase64(text)) << text;
}

} // namespace
} // namespace glimra
