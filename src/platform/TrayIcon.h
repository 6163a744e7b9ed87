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
    TTrayIcon(HICON icon, std::string hint);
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
    void RunCommand(UINT commandId);

    HICON icon_;
    std::string hint_;
    HMENU menu_ = nullptr;
    bool wanted_ = false;
    bool shown_ = false;
    int retriesLeft_ = 0;
    std::optional<TBalloon> pendingBalloon_;
    UINT taskbarCreatedMessage_ = 0;
    TTimer addRetry_;
};

} // namespace glimra
