#pragma once
// The notification-area icon: one icon with a hint and a popup menu. A right click opens the
// menu at the pointer, a double click chooses the menu's enabled default item, a left click
// does nothing. The icon comes back by itself when Explorer restarts, and a shell that refuses
// it (still starting) is asked again a few times.
#include <functional>
#include <optional>
#include <string>
#include <windows.h>
#include <shellapi.h>

#include "platform/Window.h"

namespace glimra {

class TTrayIcon : private TWindow {
public:
    // The shell's Shell_NotifyIconW, or a stand-in for a test of a shell that refuses icons.
    using TShellNotify = std::function<BOOL(DWORD message, NOTIFYICONDATAW* data)>;
    // A shell that is still starting (at logon, or just restarted) refuses icons for a while.
    static constexpr int kAddRetries = 10;
    static constexpr UINT kAddRetryMs = 3000;

    TTrayIcon(HICON icon, std::string hint, TShellNotify notify = &Shell_NotifyIconW,
              UINT addRetryMs = kAddRetryMs);
    ~TTrayIcon() override;

    // Asks for the icon to be shown or taken away.
    void SetActive(bool active);
    // True only while the shell holds the icon.
    bool Active() const noexcept { return shown_; }
    // The menu stays the caller's; its items' identifiers come back through OnMenuCommand.
    void SetPopupMenu(HMENU menu) noexcept { menu_ = menu; }
    // A balloon notice from the icon. One asked for while the icon is missing waits for it.
    void ShowBalloon(const std::string& title, const std::string& text);

    std::function<void(UINT commandId)> OnMenuCommand;

private:
    struct TBalloon {
        std::string title;
        std::string text;
    };
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    NOTIFYICONDATAW IconData() const;
    void AddIcon(int retries);
    void AddRetryTimer();
    bool SendBalloon(const TBalloon& balloon);
    void ShowPopupMenu();
    void ChooseDefaultItem();
    bool ItemEnabled(UINT commandId) const;
    void RunCommand(UINT commandId);

    HICON icon_;
    std::string hint_;
    TShellNotify notify_;
    HMENU menu_ = nullptr;
    bool wanted_ = false;
    bool shown_ = false;
    int retriesLeft_ = 0;
    std::optional<TBalloon> pendingBalloon_;
    UINT taskbarCreatedMessage_ = 0;
    TTimer addRetry_;
};

} // namespace glimra
