#include "chat/ChatSettings.h"

#include <gtest/gtest.h>

#include "common/FileIO.h"
#include "support/TempFolder.h"

namespace glimra {
namespace {

TEST(ChatSettingsTest, ServerAndTokenOfTheChatSection) {
    const struct {
        const char* name;
        const char* file; // nullptr: no file
        const char* server;
        const char* token;
    } cases[] = {
        {"no file", nullptr, "127.0.0.1", "glimr"},
        {"other section", "[update]\r\nServer=10.1.1.1\r\nToken=abcde\r\n", "127.0.0.1", "glimr"},
        {"both set", "[chat]\r\nServer=192.168.0.7\r\nToken=qwert\r\n", "192.168.0.7", "qwert"},
        {"empty values", "[Chat]\r\nServer=\r\nToken=\r\n", "127.0.0.1", "glimr"},
        {"a name is kept, the join fails", "[chat]\r\nServer=chat.example\r\n", "chat.example",
         "glimr"},
        {"token with a blank", "[chat]\r\nToken=ab cd\r\n", "127.0.0.1", "glimr"},
    };
    for (const auto& c : cases) {
        test::TTempFolder temp("chat-settings");
        const std::string config = temp.File("Config.ini");
        if (c.file)
            WriteFileAtomically(config, c.file);
        const TChatSettings settings = ReadChatSettings(config);
        EXPECT_EQ(settings.Server, c.server) << c.name;
        EXPECT_EQ(settings.Token, c.token) << c.name;
    }
}

} // namespace
} // namespace glimra
