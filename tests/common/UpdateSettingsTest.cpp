#include "common/UpdateSettings.h"

#include <gtest/gtest.h>
#include <string>

#include "support/TempFolder.h"
#include "common/Cp949.h"
#include "common/FileIO.h"

namespace glimra {
namespace {

using std::chrono::seconds;

class UpdateSettingsTest : public ::testing::Test {
protected:
    TUpdateSettings Read(const std::string& text) {
        WriteFileAtomically(config_, Utf8ToCp949(text));
        return ReadUpdateSettings(config_);
    }

    test::TTempFolder temp_{"update-settings"};
    std::string config_ = temp_.File("Config.ini");
};

void ExpectDefaults(const TUpdateSettings& s, const char* name) {
    EXPECT_EQ(s.BaseUrl, "http://www.glimra.co.kr/update/glimra/") << name;
    EXPECT_EQ(s.CounterHost, "www.glimra.co.kr") << name;
    EXPECT_EQ(s.HomePage, "http://www.glimra.co.kr") << name;
    EXPECT_EQ(s.PublicKey, kDefaultReleasePublicKey) << name;
    EXPECT_EQ(s.Timeout, seconds(30)) << name;
}

TEST_F(UpdateSettingsTest, MissingFileGivesTheDefaults) {
    ExpectDefaults(ReadUpdateSettings(config_), "no file");
}

TEST_F(UpdateSettingsTest, ValuesOfTheUpdateSectionOnly) {
    const TUpdateSettings s =
        Read("[option]\r\nTrayAutoHideN=1\r\nBaseUrl=http://wrong.example/\r\n"
             "[UPDATE]\r\nbaseurl = \"http://127.0.0.1:8080/업데이트/\" \r\n"
             "CounterHost=127.0.0.1:5000\r\nHomePage=http://home.example.kr\r\n"
             "PublicKey=BAAA\r\nTimeoutSeconds=2\r\n"
             "[web]\r\nHomePage=http://also.wrong/\r\n");
    EXPECT_EQ(s.BaseUrl, "http://127.0.0.1:8080/업데이트/");
    EXPECT_EQ(s.CounterHost, "127.0.0.1:5000");
    EXPECT_EQ(s.HomePage, "http://home.example.kr");
    EXPECT_EQ(s.PublicKey, "BAAA");
    EXPECT_EQ(s.Timeout, seconds(2));
}

// An empty value falls back to the default everywhere but for the counter, where it is the
// way to switch the ping off; a missing key still means the default counter.
TEST_F(UpdateSettingsTest, EmptyValuesGiveDefaultsButAnEmptyCounterTurnsThePingOff) {
    const TUpdateSettings empty =
        Read("[update]\r\nBaseUrl=\r\nCounterHost=\r\nHomePage=\"\"\r\nPublicKey= \r\n"
             "TimeoutSeconds=\r\n");
    EXPECT_EQ(empty.CounterHost, "");
    EXPECT_EQ(empty.BaseUrl, "http://www.glimra.co.kr/update/glimra/");
    EXPECT_EQ(empty.HomePage, "http://www.glimra.co.kr");
    EXPECT_EQ(empty.Timeout, seconds(30));

    EXPECT_EQ(Read("[update]\r\nCounterHost=  \r\n").CounterHost, "");
    ExpectDefaults(Read("[update]\r\nHomePage=\r\n"), "counter key missing");
    ExpectDefaults(Read("[option]\r\nCounterHost=\r\n"), "counter key in another section");
}

TEST_F(UpdateSettingsTest, TimeoutTakesWholePositiveSecondsUpToAnHour) {
    const struct {
        const char* text;
        seconds timeout;
    } cases[] = {
        {"1", seconds(1)},        {" 45 ", seconds(45)},
        {"$10", seconds(16)},     {"3600", seconds(3600)},
        {"99999", seconds(3600)}, {"0", seconds(30)},
        {"-5", seconds(30)},      {"2.5", seconds(30)},
        {"ten", seconds(30)},     {"99999999999", seconds(30)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Read(std::string("[update]\r\nTimeoutSeconds=") + c.text + "\r\n").Timeout,
                  c.timeout)
            << c.text;
}

} // namespace
} // namespace glimra
