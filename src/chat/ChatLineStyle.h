#pragma once
// The style markers a chat line may carry: "/bold", "/italic", "/underline" or "/strikeout",
// written anywhere in the line, in any letter case. One line shows one style, for the whole line.
#include <string>
#include <string_view>

namespace glimra {

enum class TChatLineStyle { kPlain, kBold, kItalic, kUnderline, kStrikeOut };

struct TStyledChatLine {
    TChatLineStyle style = TChatLineStyle::kPlain;
    std::string text;
};

// The markers are looked for in the order above; the first that occurs has its first occurrence
// taken out of the line and gives the style. Every other marker, a second occurrence of the same
// one included, stays in the text as it was written. Only ASCII letters fold, so a Hangul byte
// never matches part of a marker.
TStyledChatLine ApplyStyleMarker(std::string_view line);

} // namespace glimra
