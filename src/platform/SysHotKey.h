#pragma once
// System-wide hotkeys registered on a hidden window of their own. Each hotkey is registered
// under its index in the list, so WM_HOTKEY tells directly which one was pressed. One press is
// one event, however long the key is held.
#include <functional>
#include <vector>

#include "platform/Window.h"

namespace glimra {

// Modifier set bits as callers store them: bit0 Shift, bit1 Ctrl, bit2 Alt, bit3 Win.
unsigned ToSystemModifiers(unsigned modifiers) noexcept;

struct THotKey {
    unsigned virtualKey = 0;
    unsigned modifiers = 0; // caller's bit set, see ToSystemModifiers
    friend bool operator==(const THotKey&, const THotKey&) = default;
};

class TSysHotKey : public TWindow {
public:
    TSysHotKey();
    ~TSysHotKey() override;

    void SetActive(bool active);
    bool Active() const noexcept { return active_; }

    void Add(unsigned virtualKey, unsigned modifiers);
    // Throws TGlimraError when there is no hotkey at index.
    void Delete(int index);

    int Count() const noexcept { return static_cast<int>(keys_.size()); }
    const THotKey& Key(int index) const { return keys_.at(static_cast<size_t>(index)).key; }
    // False while inactive, and when the system refused the key (another program holds it).
    bool IsRegistered(int index) const { return keys_.at(static_cast<size_t>(index)).registered; }
    // While active, asks the system again for every key it refused.
    void RetryRefused();

    std::function<void(int index)> OnHotKey;

protected:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    struct TSlot {
        THotKey key;
        bool registered = false;
        bool held = false; // pressed and not yet released: its repeats are no new press
    };
    void RegisterAt(size_t index);
    void RegisterAll();
    void UnregisterAll();
    void HotKeyArrived(int index);
    void ReleasePollTimer();

    std::vector<TSlot> keys_;
    bool active_ = false;
    TTimer releasePoll_;
};

} // namespace glimra
