#include "chat/ChatSettings.h"

#include <algorithm>
#include <string_view>

#include "common/IniProfile.h"

namespace glimra {

namespace {

bool IsUsableToken(std::string_view token) {
    return !token.empty() && std::none_of(token.begin(), token.end(), [](char c) {
        return static_cast<unsigned char>(c) <= 0x20;
    });
}

} // namespace

TChatSettings ReadChatSettings(const std::string& configPath) {
    const TIniProfile config = ReadIniProfile(configPath);
    TChatSettings settings;
    const std::string server = config.Read(kChatSection, "Server", "");
    if (!server.empty())
        settings.Server = server;
    const std::string token = config.Read(kChatSection, "Token", "");
    if (IsUsableToken(token))
        settings.Token = token;
    return settings;
}

} // namespace glimra
