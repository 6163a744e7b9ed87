#pragma once
// The notification-area icon: one icon with a hint and a popup menu. A right click opens the
// menu at the pointer, a double click chooses the menu's enabled default item, a left click
// does nothing. The icon comes back by itself when Explorer restarts.
#include <functional>
#include <string>
#include <windows.h>
#include <shellapi.h>

#include "platform/Window.h"

namespace glimra {

class TTrayIcon : private TWindow {
public:
    TTrayIcon(HICON icon, std::string hint);
    ~TTrayIcon() override;

    void SetActive(bool active);
    bool Active() const noexcept { return active_; }
    // The menu stays the caller's; its items' identifiers come back through OnMenuCommand.
    void SetPopupMenu(HMENU menu) noexcept { menu_ = menu; }

    std::function<void(UINT commandId)> OnMenuCommand;

private:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    NOTIFYICONDATAW IconData() const;
    void ShowPopupMenu();
    void ChooseDefaultItem();
    void RunCommand(UINT commandId);

    HICON icon_;
    std::string hint_;
    HMENU menu_ = nullptr;
    bool active_ = false;
    UINT taskbarCreatedMessage_ = 0;
};

} // namespace glimra
