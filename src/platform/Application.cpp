/*
 * Creates the application window, reads its caption back as UTF-8 and pumps the thread's messages.
 */
#include "platform/Application.h"

#include <iterator>

#include "common/win/WideText.h"

namespace glimra {

TApplication::TApplication() {
    TCreateParams params;
    params.className = L"TApplication";
    params.style = WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX;
    Create(params);
}

TApplication::~TApplication() = default;

std::string TApplication::Title() const {
    // Longer captions are cut to 255 characters and the closing null.
    wchar_t title[256] = {};
    GetWindowTextW(Handle(), title, static_cast<int>(std::size(title)));
    return WideToUtf8(title);
}

int TApplication::Run() {
    MSG message{};
    // GetMessageW returns 0 for WM_QUIT and -1 on failure; both end the loop.
    while (GetMessageW(&message, nullptr, 0, 0) > 0)
        DispatchWithDialogKeys(message);
    return 0;
}

} // namespace glimra
