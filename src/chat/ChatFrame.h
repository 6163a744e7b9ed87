#pragma once
// The chat wire: every message, in both directions, is one frame: the marker "_LS*", the
// payload's byte count as 8 zero-padded decimal digits, then the payload. A payload is text
// fields joined by the byte 0x01: five header fields, the command name, its arguments. Text on
// the wire is code page 949 bytes, passed through unchanged; every count counts bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace glimra {

inline constexpr std::string_view kFrameMarker = "_LS*";
inline constexpr std::size_t kFrameHeaderSize = 12;
// A declared length above this is no header: a chat line is a few hundred bytes, and a peer
// must not make us hold more than this for one frame.
inline constexpr std::size_t kMaxFramePayload = 1024 * 1024;
inline constexpr char kFieldSeparator = '\x01';
inline constexpr std::uint16_t kChatPort = 30310;

inline constexpr std::string_view kRequestPublicMessage = "REQUEST_PUBLIC_MESSAGE";
inline constexpr std::string_view kRequestChatInfo = "REQUEST_CHAT_INFO";
inline constexpr std::string_view kReplyPublicMessage = "REPLY_PUBLIC_MESSAGE";
inline constexpr std::string_view kReplyChatInfo = "REPLY_CHAT_INFO";
// Field 5 of every payload we send.
inline constexpr std::string_view kHeaderNullAddress = "0.0.0.0";

// The 8-digit length field; a count of 8 digits is returned unchanged. Callers never frame a
// payload of more than 8 digits' worth of bytes.
std::string MakeLengthField(std::size_t count);

// Marker, length field and payload: the bytes handed to the socket in one send.
std::string BuildFrame(std::string_view payload);

// Fields joined by the separator, none before the first or after the last.
std::string JoinFields(const std::vector<std::string_view>& fields);

// "A", "S", the local address, the token, "0.0.0.0", then the data (the command name, followed
// for a command with arguments by the separator and the arguments joined by it).
std::string BuildCommandPayload(std::string_view localAddress, std::string_view token,
                                std::string_view data);

// Reads the header at the start of the buffer: the marker, then a length that the integer
// reader accepts, from 0 to kMaxFramePayload. False when the buffer is shorter than a header.
bool ParseHeader(std::string_view buffer, std::size_t& length);

} // namespace glimra
