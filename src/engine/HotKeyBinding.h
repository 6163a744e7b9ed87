#pragma once
// The trigger key's hold on the system. It stands between the trigger and the hotkey component:
// every change of the key list passes through it, and after each one it looks whether the
// system gave us the trigger key (index 0). A key that another program holds is named once in a
// tray notice and asked for again on a slow timer, until the other program lets it go.
#include <optional>
#include <string>
#include <vector>

#include "engine/DesktopPort.h"

namespace glimra {

class THotKeyBinding : public THotKeyPort {
public:
    THotKeyBinding(THotKeyPort& hotKey, TNoticePort& notices, TTimerSwitch& retryTimer);

    void Delete(int index) override;
    void Add(unsigned virtualKey, unsigned modifiers) override;
    bool IsRegistered(int index) const override { return hotKey_.IsRegistered(index); }
    void RetryRefused() override;

    // The retry timer's handler.
    void RetryTimerTimer() { RetryRefused(); }

private:
    struct TKey {
        unsigned virtualKey = 0;
        unsigned modifiers = 0;
        bool operator==(const TKey&) const = default;
    };
    void ReviewTriggerKey();

    THotKeyPort& hotKey_;
    TNoticePort& notices_;
    TTimerSwitch& retryTimer_;
    // The component's list as it stands, so the notice can name the trigger key.
    std::vector<TKey> keys_;
    // The refused key the user was last told of; cleared once a key is ours.
    std::optional<TKey> noticed_;
};

// "Ctrl + F8": the modifiers in the usual order, then the key's name in the drop-down list.
std::string HotKeyText(unsigned virtualKey, unsigned modifiers);
// The tray notice's text for a trigger key that another program holds.
std::string KeyHeldElsewhereNotice(unsigned virtualKey, unsigned modifiers);

} // namespace glimra
