#include "chat/ChatSettings.h"

#include <algorithm>
#include <charconv>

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

bool IsDottedIPv4(std::string_view text) {
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (text.empty() || text.front() != '.')
                return false;
            text.remove_prefix(1);
        }
        const std::size_t digits = std::min(text.find_first_not_of("0123456789"), text.size());
        if (digits == 0 || digits > 3)
            return false;
        unsigned value = 0;
        std::from_chars(text.data(), text.data() + digits, value);
        if (value > 255)
            return false;
        text.remove_prefix(digits);
    }
    return text.empty();
}

} // namespace glimra
