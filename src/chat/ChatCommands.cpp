/*
 * Turns a complete server payload into lines on the chat display, beside small helpers for colours
 * and unwanted words. HandleChatPacket gets the name and arguments from ReadChatCommand, and
 * RunCommand matches them against the known replies and passes the text through RoomLineToShow to
 * the display port. Room text stays in code page 949 until that last step, so splitting and
 * cutting work on wire bytes.
 */
#include "chat/ChatCommands.h"

#include <algorithm>
#include <iterator>

#include "chat/ChatFrame.h"
#include "common/Cp949.h"
#include "common/Errors.h"
#include "common/Text.h"

namespace glimra {

namespace {

constexpr std::size_t kHeaderFieldCount = 6; // five header fields and the command name

void AppendLine(TChatDisplayPort& display, std::string_view lineCp949,
                const std::string& colourText) {
    display.AppendChatLine(RoomLineToShow(lineCp949), colourText);
}

void RunCommand(const std::string& command, const std::vector<std::string>& arguments,
                TChatDisplayPort& display) {
    // Name and argument count must both match; a known name with another count falls through and
    // shows nothing.
    if (command == kReplyPublicMessage && arguments.size() == 2) {
        AppendLine(display, arguments[0], Cp949ToUtf8(arguments[1]));
    } else if (command == kReplyChatInfo && arguments.size() == 1) {
        std::string line(kUserCountPrefix);
        line += arguments[0];
        line += kUserCountSuffix;
        AppendLine(display, line, "0");
    }
}

} // namespace

std::string RoomLineToShow(std::string_view lineCp949) {
    // The cut comes before the conversion because the limit counts code page 949 bytes: a 600-byte
    // line keeps 512, or 511 if byte 512 would split a character.
    const std::string_view kept = CutCp949(lineCp949, kChatMaxLineBytes);
    std::string shown(kept);
    std::replace(shown.begin(), shown.end(), '\0', ' ');
    shown = Cp949ToUtf8(shown);
    // Added after the conversion, since the mark is already UTF-8.
    if (kept.size() < lineCp949.size())
        shown += kChatLineCutMark;
    return shown;
}

std::vector<std::string> SplitFields(std::string_view text, char separator) {
    std::vector<std::string> fields;
    for (;;) {
        const std::size_t at = text.find(separator);
        // The rest after the last separator is a field too, so empty text gives one empty field.
        if (at == std::string_view::npos) {
            fields.emplace_back(text);
            return fields;
        }
        fields.emplace_back(text.substr(0, at));
        text.remove_prefix(at + 1);
    }
}

std::optional<TChatCommand> ReadChatCommand(std::string_view payload) {
    std::vector<std::string> fields = SplitFields(payload, kFieldSeparator);
    if (fields.size() < kHeaderFieldCount)
        return std::nullopt;
    TChatCommand command{TrimControl(fields[kHeaderFieldCount - 1]), {}};
    // With exactly six fields both iterators are the end, and the arguments stay empty.
    command.arguments.assign(std::make_move_iterator(fields.begin() + kHeaderFieldCount),
                             std::make_move_iterator(fields.end()));
    return command;
}

void HandleChatPacket(std::string_view payload, TChatDisplayPort& display,
                      TChatNoticePort& notices) {
    const std::optional<TChatCommand> command = ReadChatCommand(payload);
    if (!command) {
        notices.ShowMessage(std::string(kPacketAnalysisFailed));
        return;
    }
    try {
        RunCommand(command->name, command->arguments, display);
    } catch (const TGlimraError&) {
        // A line with a colour the display cannot read is not shown; the room goes on.
    }
}

std::optional<std::uint32_t> ReadColourText(std::string_view text) {
    const std::optional<int> value = TryStrToInt(text);
    if (!value)
        return std::nullopt;
    // A negative number wraps modulo 2^32: "-1" gives 0xFFFFFFFF.
    return static_cast<std::uint32_t>(*value);
}

const std::vector<std::string>& BadWords() {
    static const std::vector<std::string> words = {
        "병신",   "섹스", "임마", "강간", "나쁜놈", "자살", "성인", "미친", "좃",
        "븅신",   "보지", "자지", "몰카", "빙신",   "또라", "씨발", "자식", "새끼",
        "개자식", "멍청", "젓탱", "어미", "닥쳐",   "닥처", "좆",   "지랄", "애미",
    };
    return words;
}

bool ContainsBadWord(std::string_view text) {
    const std::vector<std::string>& words = BadWords();
    // Whole UTF-8 sequences match only whole sequences, so this finds exactly the runs of
    // characters that a search over UTF-16 units would.
    return std::any_of(words.begin(), words.end(), [text](const std::string& word) {
        // Compares UTF-8 bytes, so code page 949 text must be converted before it gets here.
        return text.find(word) != std::string_view::npos;
    });
}

} // namespace glimra
