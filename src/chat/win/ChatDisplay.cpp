#include "chat/win/ChatDisplay.h"

#include <cstdint>
#include <optional>
#include <utility>

#include "chat/ChatLineStyle.h"
#include "common/Errors.h"
#include "common/WebAddress.h"

namespace glimra {

namespace {

TTextEffect EffectOf(TChatLineStyle style) {
    switch (style) {
    case TChatLineStyle::kBold:
        return TTextEffect::kBold;
    case TChatLineStyle::kItalic:
        return TTextEffect::kItalic;
    case TChatLineStyle::kUnderline:
        return TTextEffect::kUnderline;
    case TChatLineStyle::kStrikeOut:
        return TTextEffect::kStrikeOut;
    case TChatLineStyle::kPlain:
        break;
    }
    return TTextEffect::kNone;
}

} // namespace

TChatDisplay::TChatDisplay(TWindow& host, int id, const TRect96& bounds, TOpenWebPage openWebPage)
    : edit_(host.Add<TRichEdit>(id, bounds)) {
    // The control belongs to the host and may outlive this object: it keeps its own opener.
    edit_.OnLinkClick = [open = std::move(openWebPage)](const std::string& url) {
        OpenLink(url, open);
    };
}

void TChatDisplay::AppendChatLine(const std::string& line, const std::string& colourText) {
    // Read first: a line the display refuses leaves it as it was.
    const std::optional<std::uint32_t> colour = ReadColourText(colourText);
    if (!colour)
        throw TConvertError("'" + colourText + "' is not a valid integer value");
    if (edit_.RowCount() > kRowLimit) {
        const TRichEdit::TUpdate once(edit_);
        edit_.Clear();
    }
    const TStyledChatLine styled = ApplyStyleMarker(line);
    edit_.AppendLine(styled.text, static_cast<COLORREF>(*colour), EffectOf(styled.style));
    // After the append: a clear leaves the caret at the top, and the new line is what must show.
    edit_.ScrollToBottom();
}

void TChatDisplay::Clear() {
    edit_.Clear();
}

void TChatDisplay::BeginLines() {
    edit_.BeginUpdate();
}

void TChatDisplay::EndLines() {
    edit_.EndUpdate();
}

// The lines come from other people, and the shell opens whatever it is handed: only what is
// plainly a web address goes on (no ftp:, mailto: or file names).
void TChatDisplay::OpenLink(const std::string& url, const TOpenWebPage& openWebPage) {
    if (!openWebPage)
        return;
    if (const std::optional<std::string> address = WebAddressToOpen(url))
        openWebPage(*address);
}

} // namespace glimra
