// The client's handling of what the server sends: the input is a received byte stream, each
// frame of it goes to the command handling over fake display and notice ports. Whatever the
// bytes: a payload of fewer than six fields shows the one notice, the two replies become the
// lines they promise, nothing else shows anything; and a payload the client builds reads back
// as its command and arguments.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "chat/ChatCommands.h"
#include "chat/ChatFrame.h"
#include "chat/PacketManager.h"
#include "common/Cp949.h"
#include "common/Errors.h"
#include "common/Text.h"

namespace {

using glimra::fuzz::Check;

// Refuses colour texts it cannot read, as the chat page does.
struct TFakeDisplay : glimra::TChatDisplayPort {
    std::vector<std::string> lines;
    void AppendChatLine(const std::string& line, const std::string& colourText) override {
        if (!glimra::ReadColourText(colourText))
            throw glimra::TConvertError("not a colour: " + colourText);
        lines.push_back(line + "|" + colourText);
    }
};

struct TFakeNotices : glimra::TChatNoticePort {
    std::vector<std::string> shown;
    void ShowMessage(const std::string& text) override { shown.push_back(text); }
};

size_t FieldCount(std::string_view payload) {
    return static_cast<size_t>(std::count(payload.begin(), payload.end(), '\x01')) + 1;
}

// What one payload must show, worked out from the fields as the server's protocol states them.
void Expect(std::string_view payload, std::vector<std::string>& lines,
            std::vector<std::string>& notices) {
    const std::vector<std::string> fields = glimra::SplitFields(payload, '\x01');
    if (fields.size() < 6) {
        notices.emplace_back(glimra::kPacketAnalysisFailed);
        return;
    }
    const std::string name = glimra::TrimControl(fields[5]);
    if (name == glimra::kReplyPublicMessage && fields.size() == 8) {
        const std::string colour = glimra::Cp949ToUtf8(fields[7]);
        if (glimra::ReadColourText(colour))
            lines.push_back(glimra::Cp949ToUtf8(fields[6]) + "|" + colour);
    } else if (name == glimra::kReplyChatInfo && fields.size() == 7) {
        // The line is converted whole: a count that ends in half a double-byte character takes
        // the suffix's first byte with it, as the system's conversion does.
        lines.push_back(glimra::Cp949ToUtf8(std::string(glimra::kUserCountPrefix) + fields[6] +
                                            std::string(glimra::kUserCountSuffix)) +
                        "|0");
    }
}

void CheckHandling(std::string_view stream) {
    TFakeDisplay display;
    TFakeNotices notices;
    std::vector<std::string> lines, shown;
    glimra::TPacketManager manager([&](std::string_view payload) {
        glimra::HandleChatPacket(payload, display, notices);
        Expect(payload, lines, shown);
    });
    manager.Feed("10.0.0.1", stream);
    // The raw input as one payload, too: the frames above are rare in random bytes.
    glimra::HandleChatPacket(stream, display, notices);
    Expect(stream, lines, shown);
    Check(display.lines == lines, "the display shows exactly the promised lines");
    Check(notices.shown == shown, "a payload too short shows the notice, nothing else does");
}

void CheckBuiltPayload(std::string_view bytes) {
    const std::vector<std::string> pieces = glimra::fuzz::Pieces(bytes, '\x01');
    if (pieces.size() < 3)
        return;
    std::vector<std::string_view> data(pieces.begin() + 2, pieces.end());
    const std::string payload =
        glimra::BuildCommandPayload(pieces[0], pieces[1], glimra::JoinFields(data));
    const auto command = glimra::ReadChatCommand(payload);
    // The address and the token are fields of their own only when they hold no separator,
    // which the pieces never do.
    Check(command.has_value(), "a built payload reads as a command");
    Check(FieldCount(payload) == 5 + data.size(), "fields are joined, none added");
    Check(command->name == glimra::TrimControl(data[0]), "the command name reads back");
    Check(command->arguments == std::vector<std::string>(pieces.begin() + 3, pieces.end()),
          "the arguments read back as they stand");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes = glimra::fuzz::BytesOf(data, size);
    CheckHandling(bytes);
    CheckBuiltPayload(bytes);
    return 0;
}
