/*
 * Covers the two addresses read from the [web] section of an ini file, the caption made from an
 * address and the message for a refused one. The fixture gives each test a temporary folder of its
 * own; WriteConfig fills the file there and ReadWebLinks reads it back. A value that is missing or
 * empty falls back to its own default without affecting the other.
 */
#include "settings/WebLinks.h"

#include <gtest/gtest.h>
#include <string>

#include "support/TempFolder.h"
#include "common/Cp949.h"
#include "common/FileIO.h"
#include "common/Text.h"

namespace glimra {
namespace {

class WebLinksTest : public ::testing::Test {
protected:
    // The tests write UTF-8 literals, but the file is stored in CP949, so expected Hangul has to
    // survive the conversion both ways.
    void WriteConfig(const std::string& text) { WriteFileAtomically(config_, Utf8ToCp949(text)); }

    // Must stay declared before config_, whose initializer uses it: members are initialized in the
    // order of declaration.
    test::TTempFolder temp_{"weblinks"};
    std::string config_ = temp_.File("Config.ini");
};

TEST_F(WebLinksTest, MissingFileGivesTheDefaults) {
    const TWebLinks links = ReadWebLinks(config_);
    EXPECT_EQ(links.HomePage, "http://www.glimra.co.kr");
    EXPECT_EQ(links.VideoGuidePage, "http://www.glimra.co.kr/pg_glimra_play.htm");
}

TEST_F(WebLinksTest, ValuesFromTheWebSection) {
    // The HomePage under [option] is a decoy. The right one has its section and key in other case,
    // and the quotes and blanks around its value must go.
    WriteConfig("[option]\r\nTrayAutoHideN=1\r\nHomePage=http://wrong.example\r\n"
                "[WEB]\r\nhomepage = \"https://새집.example.kr/\" \r\n"
                "VideoGuidePage=http://video.example.kr/보기.htm\r\n");
    const TWebLinks links = ReadWebLinks(config_);
    EXPECT_EQ(links.HomePage, "https://새집.example.kr/");
    EXPECT_EQ(links.VideoGuidePage, "http://video.example.kr/보기.htm");
}

TEST_F(WebLinksTest, MissingOrEmptyValueGivesItsDefault) {
    const struct {
        const char* name;
        const char* file;
        // An empty {} stands for the defaults that TWebLinks is built with.
        TWebLinks links;
    } cases[] = {
        {"empty values", "[web]\r\nHomePage=\r\nVideoGuidePage=  \r\n", {}},
        {"empty quotes", "[web]\r\nHomePage=\"\"\r\n", {}},
        {"home page only",
         "[web]\r\nHomePage=http://a.kr\r\n",
         {"http://a.kr", "http://www.glimra.co.kr/pg_glimra_play.htm"}},
        {"video guide only",
         "[web]\r\nVideoGuidePage=http://a.kr/v.htm\r\n",
         {"http://www.glimra.co.kr", "http://a.kr/v.htm"}},
        {"no web section", "[option]\r\nTrayAutoHideN=1\r\n", {}},
    };
    for (const auto& c : cases) {
        WriteConfig(c.file);
        const TWebLinks links = ReadWebLinks(config_);
        EXPECT_EQ(links.HomePage, c.links.HomePage) << c.name;
        EXPECT_EQ(links.VideoGuidePage, c.links.VideoGuidePage) << c.name;
    }
}

TEST(WebLinkCaption, AddressWithoutSchemeAndFinalSlash) {
    // clang-format off
    const struct {
        const char* address;
        const char* caption;
    } cases[] = {
        {"http://www.glimra.co.kr", "www.glimra.co.kr"},
        {"http://www.glimra.co.kr/", "www.glimra.co.kr"},
        {"HTTP://WWW.GLIMRA.CO.KR/", "WWW.GLIMRA.CO.KR"},
        {"https://www.glimra.co.kr/", "www.glimra.co.kr"},
        {"www.glimra.co.kr", "www.glimra.co.kr"},
        {"http://www.glimra.co.kr/pg/", "www.glimra.co.kr/pg"},
        {"http://한글.kr//", "한글.kr/"},
        {"http://", ""},
        {"", ""},
    };
    // clang-format on
    for (const auto& c : cases)
        EXPECT_EQ(WebLinkCaption(c.address), c.caption) << c.address;
}

TEST(RefusedWebAddressMessage, OnlyForAnAddressThatWillNotBeOpened) {
    // Empty or blank input gets no message either, although there is nothing to open.
    for (const char* opened : {"", " \t", "naver.com", "www.daum.net", "https://a.kr/x"})
        EXPECT_FALSE(RefusedWebAddressMessage(opened).has_value()) << opened;
    for (const char* refused : {"naver", "C:\\Windows\\calc.exe", " javascript:alert(1) "}) {
        const std::optional<std::string> message = RefusedWebAddressMessage(refused);
        ASSERT_TRUE(message.has_value()) << refused;
        // The message quotes the address trimmed, on a line that ends right after it.
        EXPECT_NE(message->find("주소: " + TrimControl(refused) + "\r\n"), std::string::npos)
            << *message;
    }
}

} // namespace
} // namespace glimra
