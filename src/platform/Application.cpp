#include "platform/Application.h"

namespace glimra {

namespace {
bool IsKeyMessage(UINT message) {
    return message >= WM_KEYFIRST && message <= WM_KEYLAST;
}
} // namespace

TApplication::TApplication() {
    TCreateParams params;
    params.className = L"TApplication";
    params.style = WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX;
    Create(params);
}

TApplication::~TApplication() = default;

int TApplication::Run() {
    MSG message{};
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        // Tab and arrow navigation inside whichever form is active; only keys take part, and
        // the timers of the watchers arrive far too often to ask for every message.
        if (IsKeyMessage(message.message)) {
            HWND active = GetActiveWindow();
            if (active && IsDialogMessageW(active, &message))
                continue;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}

} // namespace glimra
