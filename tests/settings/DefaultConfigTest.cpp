// The Config.ini that the installer puts down (res/Config.ini): the programs must read it as
// they read no file at all, and every key it shows as a note must show the value the programs
// take without it, or a user who removes the ";" in front of one changes more than they meant.
#include <gtest/gtest.h>
#include <optional>
#include <string>

#include "chat/ChatSettings.h"
#include "common/FileIO.h"
#include "common/UpdateSettings.h"
#include "settings/OptionsStore.h"
#include "settings/WebLinks.h"
#include "support/TempFolder.h"

namespace glimra {
namespace {

// Each line "  ;Key=value" without its ";"; notes in words stay notes.
std::string WithNotedKeysActive(const std::string& text) {
    std::string out;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        end = end == std::string::npos ? text.size() : end + 1;
        std::string line = text.substr(start, end - start);
        const size_t semicolon = line.find_first_not_of(" \t");
        if (semicolon != std::string::npos && line[semicolon] == ';' &&
            line.find('=') != std::string::npos && line.find(' ', semicolon) > line.find('='))
            line.erase(semicolon, 1);
        out += line;
        start = end;
    }
    return out;
}

void ExpectDefaults(const std::string& path, const std::string& noOptionsFile) {
    SCOPED_TRACE(path);
    const TUpdateSettings update = ReadUpdateSettings(path);
    const TUpdateSettings defaults;
    EXPECT_EQ(update.BaseUrl, defaults.BaseUrl);
    EXPECT_EQ(update.CounterHost, defaults.CounterHost);
    EXPECT_EQ(update.HomePage, defaults.HomePage);
    EXPECT_EQ(update.PublicKey, defaults.PublicKey);
    EXPECT_EQ(update.Timeout, defaults.Timeout);

    const TWebLinks links = ReadWebLinks(path);
    EXPECT_EQ(links.HomePage, TWebLinks().HomePage);
    EXPECT_EQ(links.VideoGuidePage, TWebLinks().VideoGuidePage);

    const TChatSettings chat = ReadChatSettings(path);
    EXPECT_EQ(chat.Server, TChatSettings().Server);
    EXPECT_EQ(chat.Port, TChatSettings().Port);
    EXPECT_EQ(chat.Token, TChatSettings().Token);

    EXPECT_EQ(ReadOptionValues(noOptionsFile, path).TrayAutoHideN, "0");
}

TEST(DefaultConfigTest, ReadsAsTheDefaultsAlsoWithEveryNotedKeyActive) {
    const std::optional<std::string> shipped = ReadWholeFile(GLIMRA_DEFAULT_CONFIG);
    ASSERT_TRUE(shipped.has_value()) << GLIMRA_DEFAULT_CONFIG;
    test::TTempFolder temp{"default-config"};
    const std::string active = WithNotedKeysActive(*shipped);
    ASSERT_NE(active, *shipped) << "no noted key found";
    WriteFileAtomically(temp.File("Config.ini"), active);

    ExpectDefaults(GLIMRA_DEFAULT_CONFIG, temp.File("none.ini"));
    ExpectDefaults(temp.File("Config.ini"), temp.File("none.ini"));
}

} // namespace
} // namespace glimra
