#include "platform/TrayIcon.h"

#include <shellapi.h>

#include "common/win/WideText.h"

namespace glimra {

namespace {
constexpr UINT kTrayCallbackMessage = WM_APP + 1;
constexpr UINT kIconId = 1;
} // namespace

TTrayIcon::TTrayIcon(HICON icon, std::string hint) : icon_(icon), hint_(std::move(hint)) {
    // A hidden top-level window without a title: it receives Explorer's broadcast
    // "TaskbarCreated" (a message-only window would not) and never shows in window lists.
    TCreateParams params;
    params.className = L"TGlimraTrayIconHost";
    params.style = WS_POPUP;
    Create(params);
    taskbarCreatedMessage_ = RegisterWindowMessageW(L"TaskbarCreated");
}

TTrayIcon::~TTrayIcon() {
    SetActive(false);
}

NOTIFYICONDATAW TTrayIcon::IconData() const {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof(data);
    data.hWnd = Handle();
    data.uID = kIconId;
    data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    data.uCallbackMessage = kTrayCallbackMessage;
    data.hIcon = icon_;
    const std::wstring tip = Utf8ToWide(hint_);
    lstrcpynW(data.szTip, tip.c_str(), static_cast<int>(sizeof(data.szTip) / sizeof(wchar_t)));
    return data;
}

void TTrayIcon::SetActive(bool active) {
    if (active == active_ || !Handle())
        return;
    NOTIFYICONDATAW data = IconData();
    Shell_NotifyIconW(active ? NIM_ADD : NIM_DELETE, &data);
    active_ = active;
}

LRESULT TTrayIcon::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kTrayCallbackMessage) {
        switch (LOWORD(lParam)) {
        case WM_RBUTTONUP:
            ShowPopupMenu();
            break;
        case WM_LBUTTONDBLCLK:
            ChooseDefaultItem();
            break;
        default:
            break;
        }
        return 0;
    }
    if (message == taskbarCreatedMessage_ && taskbarCreatedMessage_ != 0) {
        if (active_) {
            NOTIFYICONDATAW data = IconData();
            Shell_NotifyIconW(NIM_ADD, &data);
        }
        return 0;
    }
    return TWindow::HandleMessage(message, wParam, lParam);
}

void TTrayIcon::ShowPopupMenu() {
    if (!menu_)
        return;
    POINT at{};
    GetCursorPos(&at);
    // Without the foreground the menu would not close when the user clicks elsewhere.
    SetForegroundWindow(Handle());
    const UINT chosen = static_cast<UINT>(TrackPopupMenuEx(
        menu_, TPM_RIGHTBUTTON | TPM_RETURNCMD | TPM_NONOTIFY, at.x, at.y, Handle(), nullptr));
    PostMessageW(Handle(), WM_NULL, 0, 0);
    if (chosen != 0)
        RunCommand(chosen);
}

void TTrayIcon::ChooseDefaultItem() {
    if (!menu_)
        return;
    // Without GMDI_USEDISABLED a disabled default item gives no answer, as wanted.
    const UINT item = GetMenuDefaultItem(menu_, FALSE, 0);
    if (item != static_cast<UINT>(-1))
        RunCommand(item);
}

void TTrayIcon::RunCommand(UINT commandId) {
    if (OnMenuCommand)
        OnMenuCommand(commandId);
}

} // namespace glimra
