/*
 * Reads the chat section into settings that begin as the defaults and judges each value by itself,
 * so one bad entry leaves the others in force.
 */
#include "chat/ChatSettings.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "common/IniProfile.h"
#include "common/Text.h"

namespace glimra {

namespace {

bool IsUsableToken(std::string_view token) {
    return !token.empty() && std::none_of(token.begin(), token.end(), [](char c) {
        // Without the cast, a signed char would make bytes from 0x80 up negative and refuse every
        // non-ASCII token.
        return static_cast<unsigned char>(c) <= 0x20;
    });
}

std::uint16_t ReadPort(std::string_view text) {
    const std::optional<int> port = TryStrToInt(text);
    // Checked before the narrowing below, which would turn 65537 into port 1.
    if (!port || *port < 1 || *port > 65535)
        return kDefaultChatPort;
    return static_cast<std::uint16_t>(*port);
}

} // namespace

TChatSettings ReadChatSettings(const std::string& configPath) {
    const TIniProfile config = ReadIniProfile(configPath);
    TChatSettings settings;
    const std::string server = config.Read(kChatSection, "Server", "");
    if (!server.empty())
        settings.Server = server;
    settings.Port = ReadPort(config.Read(kChatSection, "Port", ""));
    const std::string token = config.Read(kChatSection, "Token", "");
    if (IsUsableToken(token))
        settings.Token = token;
    return settings;
}

} // namespace glimra
