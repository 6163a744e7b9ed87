#include "platform/TrayIcon.h"

#include <shellapi.h>

#include "common/win/WideText.h"

namespace glimra {

namespace {
constexpr UINT kTrayCallbackMessage = WM_APP + 1;
constexpr UINT kIconId = 1;
constexpr UINT kBalloonTimeoutMs = 10000;

template <size_t N> void CopyText(wchar_t (&target)[N], const std::string& utf8) {
    lstrcpynW(target, Utf8ToWide(utf8).c_str(), static_cast<int>(N));
}
} // namespace

TTrayIcon::TTrayIcon(HICON icon, std::string hint, TShellNotify notify, UINT addRetryMs)
    : icon_(icon), hint_(std::move(hint)), notify_(std::move(notify)),
      addRetry_(*this, addRetryMs, [this] { AddRetryTimer(); }) {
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
    CopyText(data.szTip, hint_);
    return data;
}

void TTrayIcon::SetActive(bool active) {
    if (!Handle())
        return;
    wanted_ = active;
    if (active) {
        if (!shown_)
            AddIcon(kAddRetries);
        return;
    }
    addRetry_.SetEnabled(false);
    if (shown_) {
        NOTIFYICONDATAW data = IconData();
        notify_(NIM_DELETE, &data);
        shown_ = false;
    }
}

// An add that the shell refuses because it still holds our icon (it never lost it) is no
// failure: the icon is there, as a modify of it shows.
void TTrayIcon::AddIcon(int retries) {
    NOTIFYICONDATAW data = IconData();
    shown_ = notify_(NIM_ADD, &data) || notify_(NIM_MODIFY, &data);
    retriesLeft_ = retries;
    addRetry_.SetEnabled(!shown_ && retriesLeft_ > 0);
    if (shown_ && pendingBalloon_ && SendBalloon(*pendingBalloon_))
        pendingBalloon_.reset();
}

void TTrayIcon::AddRetryTimer() {
    if (wanted_ && !shown_)
        AddIcon(retriesLeft_ - 1);
    else
        addRetry_.SetEnabled(false);
}

void TTrayIcon::ShowBalloon(const std::string& title, const std::string& text) {
    const TBalloon balloon{title, text};
    if (shown_ && SendBalloon(balloon))
        pendingBalloon_.reset();
    else
        pendingBalloon_ = balloon;
}

bool TTrayIcon::SendBalloon(const TBalloon& balloon) {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof(data);
    data.hWnd = Handle();
    data.uID = kIconId;
    data.uFlags = NIF_INFO;
    CopyText(data.szInfoTitle, balloon.title);
    CopyText(data.szInfo, balloon.text);
    data.uTimeout = kBalloonTimeoutMs;
    data.dwInfoFlags = NIIF_WARNING;
    return notify_(NIM_MODIFY, &data) != FALSE;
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
    // A menu item chosen without the popup (an accessibility tool, a test) arrives as a command.
    if (message == WM_COMMAND && HIWORD(wParam) == 0 && lParam == 0) {
        if (menu_ && ItemEnabled(LOWORD(wParam)))
            RunCommand(LOWORD(wParam));
        return 0;
    }
    if (message == taskbarCreatedMessage_ && taskbarCreatedMessage_ != 0) {
        // A new taskbar starts empty: whatever we knew of our icon is gone with the old one.
        if (wanted_)
            AddIcon(kAddRetries);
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

bool TTrayIcon::ItemEnabled(UINT commandId) const {
    const UINT state = GetMenuState(menu_, commandId, MF_BYCOMMAND);
    return state != static_cast<UINT>(-1) &&
           (state & (MF_DISABLED | MF_GRAYED | MF_SEPARATOR)) == 0;
}

void TTrayIcon::RunCommand(UINT commandId) {
    if (OnMenuCommand)
        OnMenuCommand(commandId);
}

} // namespace glimra
