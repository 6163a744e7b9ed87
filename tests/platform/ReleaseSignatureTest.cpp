#include "platform/ReleaseSignature.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "common/Text.h"
#include "support/TempFolder.h"

namespace glimra {
namespace {

using namespace std::string_literals;

// Made with OpenSSL: a prime256v1 key, `openssl dgst -sha256 -sign` over Message, the DER
// signature taken apart into r || s, the public point from the key's DER form.
const std::string PublicPoint = "\x04\x4b\xd9\x13\x8d\xf4\x5c\xf8\x90\x21\xc3\xe8\x29\x1a\x3c\x69"
                                "\x9e\x47\x99\x68\x3f\xd8\xc9\x6e\xa2\x17\x60\xe7\x62\x52\x8c\xb7"
                                "\x01\xc5\x09\xcf\x2a\x88\xae\x71\xaa\x68\x32\xc9\x01\x49\xa4\x0f"
                                "\x9c\x98\x7a\xc2\x9e\xc7\x85\x0e\x45\x1d\x25\x4c\x2e\x74\x99\x43"
                                "\xeb"s;
const std::string Signature = "\x62\x97\x6f\xfa\x48\x8e\x46\x71\x76\x80\xd4\xc3\x96\x3f\xfb\x62"
                              "\x61\xc0\xe0\x16\xe9\x34\x43\xca\x8a\x15\x52\x05\x23\x28\xf5\x99"
                              "\xa2\xa1\x74\xdb\xfd\x23\xff\x09\x2a\x88\x16\x28\x6b\x02\x9b\xbb"
                              "\xa7\xf7\x3d\x39\x24\xc7\x87\x2d\x8f\x04\xfd\x89\x5b\x87\x03\x93"s;
const std::string Message = "version=2.7.1\nfile=Ostrel.exe\n";
// The public point of another key.
const std::string OtherPoint = "\x04\xd8\x9f\x61\x4d\x3a\x0b\x2f\xc2\xf8\x5a\x46\xd9\xb2\x37\xc5"
                               "\xd1\x46\x22\xfc\xb8\xcf\xa2\x28\x3f\xcf\xea\xd6\x8c\xc7\x82\xc6"
                               "\x3f\xf2\xc4\xe1\xeb\x23\x81\x7e\x59\x19\x5c\x9a\x21\x7c\x63\xf2"
                               "\x87\xdb\x1f\x68\x26\xc0\xbf\xe7\x6f\x42\x5e\xbb\xe8\x1f\x81\xea"
                               "\x9b"s;

std::string Flipped(std::string bytes, size_t at) {
    bytes.at(at) = static_cast<char>(bytes.at(at) ^ 0x01);
    return bytes;
}

TEST(VerifyEcdsaP256Test, AcceptsTheSignatureOpenSslMade) {
    ASSERT_EQ(PublicPoint.size(), 65u);
    ASSERT_EQ(Signature.size(), 64u);
    EXPECT_TRUE(VerifyEcdsaP256(PublicPoint, Message, Signature));
}

TEST(VerifyEcdsaP256Test, RefusesEveryChange) {
    struct TCase {
        const char* what;
        std::string key;
        std::string message;
        std::string signature;
    };
    const TCase cases[] = {
        {"message byte changed", PublicPoint, Flipped(Message, 9), Signature},
        {"message longer", PublicPoint, Message + " ", Signature},
        {"message shorter", PublicPoint, Message.substr(0, Message.size() - 1), Signature},
        {"empty message", PublicPoint, "", Signature},
        {"r changed", PublicPoint, Message, Flipped(Signature, 0)},
        {"s changed", PublicPoint, Message, Flipped(Signature, 63)},
        {"r and s swapped", PublicPoint, Message, Signature.substr(32) + Signature.substr(0, 32)},
        {"all-zero signature", PublicPoint, Message, std::string(64, '\0')},
        {"another key", OtherPoint, Message, Signature},
        {"point off the curve", Flipped(PublicPoint, 64), Message, Signature},
        // Forms the check does not take at all.
        {"key without its 04", PublicPoint.substr(1), Message, Signature},
        {"compressed key", "\x02"s + PublicPoint.substr(1, 32), Message, Signature},
        {"key marked compressed", "\x03"s + PublicPoint.substr(1), Message, Signature},
        {"key one byte too long", PublicPoint + "\x00"s, Message, Signature},
        {"empty key", "", Message, Signature},
        {"signature short", PublicPoint, Message, Signature.substr(0, 63)},
        {"signature long", PublicPoint, Message, Signature + "\x00"s},
        {"empty signature", PublicPoint, Message, ""},
    };
    for (const TCase& c : cases)
        EXPECT_FALSE(VerifyEcdsaP256(c.key, c.message, c.signature)) << c.what;
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(PathFromUtf8(path), std::ios::binary);
    out << bytes;
}

TEST(DigestFileTest, SizeAndLowerCaseSha256) {
    test::TTempFolder folder("digest");
    // More than two of the 1 MiB reads and an odd tail, so a lost or repeated chunk shows.
    std::string large;
    for (size_t i = 0; i < (5u << 19) + 3; ++i)
        large += static_cast<char>((i * 7 + i / 1000) % 251);
    struct TCase {
        std::string name;
        std::string bytes;
        long long size;
        const char* sha256;
    };
    const TCase cases[] = {
        {"abc.txt", "abc", 3, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"empty", "", 0, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"large.bin", large, 2621443,
         "ac8e5d1c5c7eff4229eda0f29972d16c783cae4c71dd9c2fb3e4007b4a9dd247"},
        {"\xED\x95\x9C\xEA\xB8\x80.txt", "abc", 3, // a Hangul name
         "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    };
    for (const TCase& c : cases) {
        const std::string path = folder.File(c.name);
        WriteFile(path, c.bytes);
        const std::optional<TFileDigest> digest = DigestFile(path);
        ASSERT_TRUE(digest) << c.name;
        EXPECT_EQ(digest->size, c.size) << c.name;
        EXPECT_EQ(digest->sha256, c.sha256) << c.name;
    }
}

TEST(DigestFileTest, NothingForAFileThatCannotBeRead) {
    test::TTempFolder folder("digest");
    EXPECT_FALSE(DigestFile(folder.File("missing.bin")));
    EXPECT_FALSE(DigestFile(folder.Utf8())); // a folder
}

} // namespace
} // namespace glimra
