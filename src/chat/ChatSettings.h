#pragma once
// Where the chat server is: section "chat" of "Config.ini" beside the programs. The server is
// an IPv4 address in dotted form (the client looks up no names) on a TCP port, 30310 unless
// set; the token is the fixed field 4 of every payload the client sends.
#include <cstdint>
#include <string>

#include "chat/ChatFrame.h"

namespace glimra {

inline constexpr const char* kChatSection = "chat";
inline constexpr const char* kDefaultChatServer = "127.0.0.1";
inline constexpr const char* kDefaultChatToken = "glimr";
inline constexpr std::uint16_t kDefaultChatPort = kChatPort;

struct TChatSettings {
    std::string Server = kDefaultChatServer;
    std::string Token = kDefaultChatToken;
    std::uint16_t Port = kDefaultChatPort;
};

// Keys Server, Port and Token. A missing file or key or an empty value gives the default. A
// Server that is not a dotted IPv4 address is kept as written: the join then fails, as it does
// for a server that does not answer. A Port that is not an integer from 1 to 65535, and a Token
// holding a blank or a control byte (the field separator among them), give the default. Never
// throws.
TChatSettings ReadChatSettings(const std::string& configPath);

} // namespace glimra
