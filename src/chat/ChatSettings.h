#pragma once
// Where the chat server is: section "chat" of "Config.ini" beside the programs. The server is
// an IPv4 address in dotted form (the client looks up no names) on port 30310; the token is
// the fixed field 4 of every payload the client sends.
#include <string>

namespace glimra {

inline constexpr const char* kChatSection = "chat";
inline constexpr const char* kDefaultChatServer = "127.0.0.1";
inline constexpr const char* kDefaultChatToken = "glimr";

struct TChatSettings {
    std::string Server = kDefaultChatServer;
    std::string Token = kDefaultChatToken;
};

// Keys Server and Token. A missing file or key or an empty value gives the default. A Server
// that is not a dotted IPv4 address is kept as written: the join then fails, as it does for a
// server that does not answer. A Token holding a blank or a control byte (the field separator
// among them) gives the default. Never throws.
TChatSettings ReadChatSettings(const std::string& configPath);

} // namespace glimra
