#include "platform/SysHotKey.h"

#include <string>

#include "common/Errors.h"

namespace glimra {

unsigned ToSystemModifiers(unsigned modifiers) noexcept {
    unsigned result = 0;
    if (modifiers & 1u)
        result |= MOD_SHIFT;
    if (modifiers & 2u)
        result |= MOD_CONTROL;
    if (modifiers & 4u)
        result |= MOD_ALT;
    if (modifiers & 8u)
        result |= MOD_WIN;
    return result;
}

TSysHotKey::TSysHotKey() {
    // Untitled and never shown: no window list or taskbar ever sees it.
    TCreateParams params;
    params.className = L"GlimraHotKeyWindow";
    params.style = WS_POPUP;
    Create(params);
}

TSysHotKey::~TSysHotKey() {
    UnregisterAll();
}

void TSysHotKey::SetActive(bool active) {
    if (active == active_)
        return;
    active_ = active;
    if (active_)
        RegisterAll();
    else
        UnregisterAll();
}

void TSysHotKey::Add(unsigned virtualKey, unsigned modifiers) {
    keys_.push_back({{virtualKey, modifiers}, false});
    if (active_)
        RegisterAt(keys_.size() - 1);
}

void TSysHotKey::Delete(int index) {
    if (index < 0 || index >= Count())
        throw TGlimraError("Hotkey index out of range: " + std::to_string(index));
    // Identifiers are list indexes, so every key after the deleted one moves down by one.
    UnregisterAll();
    keys_.erase(keys_.begin() + index);
    if (active_)
        RegisterAll();
}

void TSysHotKey::RegisterAt(size_t index) {
    TSlot& slot = keys_[index];
    slot.registered =
        RegisterHotKey(Handle(), static_cast<int>(index), ToSystemModifiers(slot.key.modifiers),
                       slot.key.virtualKey) != FALSE;
}

void TSysHotKey::RegisterAll() {
    for (size_t i = 0; i < keys_.size(); ++i)
        RegisterAt(i);
}

void TSysHotKey::UnregisterAll() {
    for (size_t i = 0; i < keys_.size(); ++i) {
        if (keys_[i].registered)
            UnregisterHotKey(Handle(), static_cast<int>(i));
        keys_[i].registered = false;
    }
}

LRESULT TSysHotKey::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_HOTKEY) {
        if (OnHotKey)
            OnHotKey(static_cast<int>(LOWORD(wParam)));
        return 0;
    }
    return TWindow::HandleMessage(message, wParam, lParam);
}

} // namespace glimra
