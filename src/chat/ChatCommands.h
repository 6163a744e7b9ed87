#pragma once
// What the client does with a complete payload from the server, and the small chat rules the
// page uses beside it: the field splitter, the colour text reader and the bad-word table.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace glimra {

// The room's display, implemented by the chat page (a fake in tests). Lines are UTF-8.
class TChatDisplayPort {
public:
    virtual ~TChatDisplayPort() = default;
    // Throws TConvertError when the colour text is not an integer; the line is then not added.
    virtual void AppendChatLine(const std::string& line, const std::string& colourText) = 0;
    // Around the lines of one received chunk, so that the display repaints once for all of them.
    virtual void BeginLines() {}
    virtual void EndLines() {}
};

// Modal notices of the chat (a fake in tests).
class TChatNoticePort {
public:
    virtual ~TChatNoticePort() = default;
    // Waits until the user closes it.
    virtual void ShowMessage(const std::string& text) = 0;
};

inline constexpr std::string_view kPacketAnalysisFailed =
    "ErrCode : 01  -  Packet Analysis Failed..";
inline constexpr std::string_view kUserCountPrefix = "### MiniChat User Count = ";
inline constexpr std::string_view kUserCountSuffix = " ###";
// The longest line the room carries (code page 949 bytes); what a room sends beyond it is cut,
// and the cut line ends with kChatLineCutMark.
inline constexpr std::size_t kChatMaxLineBytes = 512;
inline constexpr std::string_view kChatLineCutMark = "\xE2\x80\xA6"; // "…"

// The fields between separators, empty ones included: k separators give k + 1 fields.
std::vector<std::string> SplitFields(std::string_view text, char separator);

// A payload read as the five header fields (whose values nobody uses), the command name
// trimmed of blanks and control bytes, and the arguments as they stand.
struct TChatCommand {
    std::string name;
    std::vector<std::string> arguments;
};
// Nothing when the payload has fewer than six fields.
std::optional<TChatCommand> ReadChatCommand(std::string_view payload);

// A line of the room (code page 949) as the display shows it (UTF-8): cut to kChatMaxLineBytes
// without splitting a character and marked so, and a NUL byte shown as a blank (the display
// would end the line at it and take the line break with it).
std::string RoomLineToShow(std::string_view lineCp949);

// A payload (code page 949 bytes) from the server: fewer than six fields show the
// packet-analysis message; "REPLY_PUBLIC_MESSAGE" with exactly two arguments and
// "REPLY_CHAT_INFO" with exactly one become display lines (as RoomLineToShow has them); everything
// else is ignored. A line the display refuses (bad colour text) is dropped without a word.
void HandleChatPacket(std::string_view payload, TChatDisplayPort& display,
                      TChatNoticePort& notices);

// A colour in the 0x00BBGGRR layout written as the integer reader's text (decimal, or "$" and
// hexadecimal digits); nothing when the text is not such an integer.
std::optional<std::uint32_t> ReadColourText(std::string_view text);

// The fixed table of words the room does not accept, UTF-8, in the table's order.
const std::vector<std::string>& BadWords();
// True when any table word occurs anywhere in the UTF-8 text (inside longer words too).
bool ContainsBadWord(std::string_view text);

} // namespace glimra
