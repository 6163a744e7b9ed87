#include "chat/ChatSettings.h"

#include <gtest/gtest.h>
#include <cstdint>

#include "common/FileIO.h"
#include "support/TempFolder.h"

namespace glimra {
namespace {

TEST(ChatSettingsTest, ServerPortAndTokenOfTheChatSection) {
    const struct {
        const char* name;
        const char* file; // nullptr: no file
        const char* server;
        // A blank inside the token rejects the whole value: "ab cd" gives glimr, not "ab".
        const char* token;
        // 1 and 65535 are the accepted ends of the range. 4294967297 is 2^32 + 1, so a parser that
        // wrapped at 32 bits would return 1 instead of the expected 30310.
        std::uint16_t port;
    } cases[] = {
        {"no file", nullptr, "127.0.0.1", "glimr", 30310},
        {"other section", "[update]\r\nServer=10.1.1.1\r\nToken=abcde\r\nPort=1\r\n", "127.0.0.1",
         "glimr", 30310},
        {"all set", "[chat]\r\nServer=192.168.0.7\r\nToken=qwert\r\nPort=4000\r\n", "192.168.0.7",
         "qwert", 4000},
        {"empty values", "[Chat]\r\nServer=\r\nToken=\r\nPort=\r\n", "127.0.0.1", "glimr", 30310},
        {"a name is kept, the join fails", "[chat]\r\nServer=chat.example\r\n", "chat.example",
         "glimr", 30310},
        {"token with a blank", "[chat]\r\nToken=ab cd\r\n", "127.0.0.1", "glimr", 30310},
        {"lowest port", "[chat]\r\nPort=1\r\n", "127.0.0.1", "glimr", 1},
        {"highest port", "[chat]\r\nPort=65535\r\n", "127.0.0.1", "glimr", 65535},
        {"port 0", "[chat]\r\nPort=0\r\n", "127.0.0.1", "glimr", 30310},
        {"port above 16 bits", "[chat]\r\nPort=65536\r\n", "127.0.0.1", "glimr", 30310},
        {"negative port", "[chat]\r\nPort=-80\r\n", "127.0.0.1", "glimr", 30310},
        {"port not a number", "[chat]\r\nPort=80a\r\n", "127.0.0.1", "glimr", 30310},
        {"port beyond 32 bits", "[chat]\r\nPort=4294967297\r\n", "127.0.0.1", "glimr", 30310},
    };
    for (const auto& c : cases) {
        // Constructed per case, so that no case depends on a Config.ini written by the one before.
        test::TTempFolder temp("chat-settings");
        const std::string config = temp.File("Config.ini");
        if (c.file)
            WriteFileAtomically(config, c.file);
        const TChatSettings settings = ReadChatSettings(config);
        // EXPECT rather than ASSERT lets the remaining fields and cases run after a mismatch; the
        // name tells which row failed.
        EXPECT_EQ(settings.Server, c.server) << c.name;
        EXPECT_EQ(settings.Token, c.token) << c.name;
        EXPECT_EQ(settings.Port, c.port) << c.name;
    }
}

} // namespace
} // namespace glimra
