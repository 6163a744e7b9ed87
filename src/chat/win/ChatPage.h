#pragma once
// The settings window's "Glimra 채팅" page: the mini chat. It reaches the options only through
// the nick it shows and edits, so the chat needs nothing of the settings.
#include <functional>
#include <string>

#include "platform/FormPage.h"

namespace glimra {

// The chat nick as the options keep it: read at the page's need, written back at every close.
struct TChatNickPort {
    std::function<std::string()> read;
    std::function<void(const std::string& nick)> write;
};

class TChatPage final : public TFormPage {
public:
    explicit TChatPage(TChatNickPort nick);

    std::string Caption() const override { return "Glimra 채팅"; }
    void Create(TWindow& host) override;

private:
    TChatNickPort nick_;
};

} // namespace glimra
