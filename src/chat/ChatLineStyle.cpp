#include "chat/ChatLineStyle.h"

#include <utility>

#include "common/Text.h"

namespace glimra {

namespace {

struct TMarker {
    std::string_view text;
    TChatLineStyle style;
};

// In the order they are looked for: "/bold" wins over a "/italic" that comes first in the line.
constexpr TMarker kMarkers[] = {
    {"/bold", TChatLineStyle::kBold},
    {"/italic", TChatLineStyle::kItalic},
    {"/underline", TChatLineStyle::kUnderline},
    {"/strikeout", TChatLineStyle::kStrikeOut},
};

} // namespace

TStyledChatLine ApplyStyleMarker(std::string_view line) {
    // Folding keeps every byte in its place, so a position in the folded text is one in the line.
    const std::string folded = FoldAscii(line);
    for (const TMarker& marker : kMarkers) {
        const std::size_t at = folded.find(marker.text);
        if (at == std::string::npos)
            continue;
        std::string text(line.substr(0, at));
        text += line.substr(at + marker.text.size());
        return {marker.style, std::move(text)};
    }
    return {TChatLineStyle::kPlain, std::string(line)};
}

} // namespace glimra
