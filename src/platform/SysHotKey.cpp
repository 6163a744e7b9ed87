#include "platform/SysHotKey.h"

#include <string>

#include "common/Errors.h"

namespace glimra {

namespace {
// Short enough that a quick second press is never lost, long enough to cost nothing.
constexpr UINT kReleasePollMs = 30;

// The key held under each index shows as a property of the window, "HotKey0" and so on, with the
// value MAKELONG(virtual key, MOD_ flags); none while the system has not given the key. Whoever
// finds a trigger that does nothing sees with any window spy whether the key is ours.
std::wstring RegistrationProperty(size_t index) {
    return L"HotKey" + std::to_wstring(index);
}

bool KeyIsDown(unsigned virtualKey) {
    return (static_cast<unsigned short>(GetAsyncKeyState(static_cast<int>(virtualKey))) &
            0x8000u) != 0;
}
} // namespace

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

TSysHotKey::TSysHotKey() : releasePoll_(*this, kReleasePollMs, [this] { ReleasePollTimer(); }) {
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

void TSysHotKey::RetryRefused() {
    if (!active_)
        return;
    for (size_t i = 0; i < keys_.size(); ++i)
        if (!keys_[i].registered)
            RegisterAt(i);
}

void TSysHotKey::RegisterAt(size_t index) {
    TSlot& slot = keys_[index];
    // MOD_NOREPEAT alone is not enough: some systems accept it and still send every repeat,
    // so HotKeyArrived also waits for the release.
    const unsigned modifiers = ToSystemModifiers(slot.key.modifiers);
    slot.registered = RegisterHotKey(Handle(), static_cast<int>(index), modifiers | MOD_NOREPEAT,
                                     slot.key.virtualKey) != FALSE;
    if (slot.registered)
        SetPropW(Handle(), RegistrationProperty(index).c_str(),
                 reinterpret_cast<HANDLE>(static_cast<UINT_PTR>(MAKELONG(
                     static_cast<WORD>(slot.key.virtualKey), static_cast<WORD>(modifiers)))));
}

void TSysHotKey::RegisterAll() {
    for (size_t i = 0; i < keys_.size(); ++i)
        RegisterAt(i);
}

void TSysHotKey::UnregisterAll() {
    for (size_t i = 0; i < keys_.size(); ++i) {
        if (keys_[i].registered) {
            UnregisterHotKey(Handle(), static_cast<int>(i));
            RemovePropW(Handle(), RegistrationProperty(i).c_str());
        }
        keys_[i].registered = false;
    }
}

// A held key repeats; only the first WM_HOTKEY after a release counts. The key's state is
// polled because the release itself sends no message to a window without the focus.
void TSysHotKey::HotKeyArrived(int index) {
    if (index >= 0 && index < Count()) {
        TSlot& slot = keys_[static_cast<size_t>(index)];
        if (slot.held)
            return;
        slot.held = true;
        releasePoll_.SetEnabled(true);
    }
    if (OnHotKey)
        OnHotKey(index);
}

void TSysHotKey::ReleasePollTimer() {
    bool anyHeld = false;
    for (TSlot& slot : keys_) {
        if (slot.held && !KeyIsDown(slot.key.virtualKey))
            slot.held = false;
        anyHeld = anyHeld || slot.held;
    }
    if (!anyHeld)
        releasePoll_.SetEnabled(false);
}

LRESULT TSysHotKey::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_HOTKEY) {
        HotKeyArrived(static_cast<int>(LOWORD(wParam)));
        return 0;
    }
    return TWindow::HandleMessage(message, wParam, lParam);
}

} // namespace glimra
