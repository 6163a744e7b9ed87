#include "chat/win/ChatPage.h"

#include "platform/Controls.h"

namespace glimra {

namespace {

enum TControlId : int {
    kGroupBox4 = 1043,
};

} // namespace

TChatPage::TChatPage(TChatNickPort nick) : nick_(std::move(nick)) {}

// The chat's own controls come with the chat; the page already has its group.
void TChatPage::Create(TWindow& host) {
    host.Add<TGroupBox>(kGroupBox4, TRect96{7, 6, 357, 640}, "미니 채팅");
}

} // namespace glimra
