#pragma once
// The room's display on the chat page: every line of the page and of the server arrives through
// AppendChatLine, and a click on a web address in it opens that address in the browser.
#include <functional>
#include <string>

#include "chat/ChatCommands.h"
#include "platform/RichEdit.h"

namespace glimra {

class TChatDisplay : public TChatDisplayPort {
public:
    // Opens a web address that has passed the web-link rule (the page passes OpenWebPage).
    using TOpenWebPage = std::function<void(const std::string& address)>;

    // The display is a control of host, which owns it.
    TChatDisplay(TWindow& host, int id, const TRect96& bounds, TOpenWebPage openWebPage);
    TChatDisplay(const TChatDisplay&) = delete;
    TChatDisplay& operator=(const TChatDisplay&) = delete;

    // More than kRowLimit rows shown: all of them go first, in one repaint. The line then comes
    // in its colour and the style of its marker, and the display shows its bottom. A colour
    // text that is no integer throws TConvertError before anything changes.
    void AppendChatLine(const std::string& line, const std::string& colourText) override;
    void Clear();
    // The lines between them are painted once, at EndLines. Pairs nest.
    void BeginLines() override;
    void EndLines() override;

    TRichEdit& Control() noexcept { return edit_; }

    static constexpr int kRowLimit = 300;

private:
    static void OpenLink(const std::string& url, const TOpenWebPage& openWebPage);

    TRichEdit& edit_;
};

} // namespace glimra
