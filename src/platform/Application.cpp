#include "platform/Application.h"

namespace glimra {

TApplication::TApplication() {
    TCreateParams params;
    params.className = L"TApplication";
    params.style = WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX;
    Create(params);
}

TApplication::~TApplication() = default;

int TApplication::Run() {
    MSG message{};
    while (GetMessageW(&message, nullptr, 0, 0) > 0)
        DispatchWithDialogKeys(message);
    return 0;
}

} // namespace glimra
