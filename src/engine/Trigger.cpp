#include "engine/Trigger.h"

#include "engine/HideShow.h"
#include "engine/KeyTable.h"

namespace glimra {

namespace {
constexpr unsigned kCtrlModifier = 1u << 1;
}

TTrigger::TTrigger(const TEngineOptions& options, TDesktopPort& desktop, TVolumePort& volume,
                   TShellHostPort& shellHost, THotKeyPort& hotKey)
    : options_(options), desktop_(desktop), volume_(volume), shellHost_(shellHost),
      hotKey_(hotKey) {}

void TTrigger::RegisterTriggerKey() {
    try {
        hotKey_.Delete(0);
    } catch (...) {
        // Nothing was bound yet: the first binding after start.
    }
    const unsigned key = KeyNameToVirtKey(KeyNameAt(options_.cboHotkey1));
    hotKey_.Add(key, options_.chkCtrl1 ? kCtrlModifier : 0u);
}

void TTrigger::SysHotKeyHotKey() {
    if (!shellHost_.HotKeyEnabled())
        return;
    const bool show = !WindowsShown_;
    HideShowTargets(show, options_, desktop_, shellHost_);
    WindowsShown_ = show;
    if (OnToggled)
        OnToggled();
    if (!WindowsShown_) {
        soundLeftAloneAtHide_ = false;
        RunHideAction();
    }
    if (options_.Check_sound)
        SwitchSound();
}

void TTrigger::RunHideAction() {
    if (options_.HideState == THideState::kOpenWebPage)
        desktop_.OpenWebPage(options_.HideStateWeb);
    if (options_.HideState == THideState::kStartProgram)
        desktop_.StartProgram(options_.HideStateProgram);
}

void TTrigger::SwitchSound() {
    if (WindowsShown_) {
        if (!soundLeftAloneAtHide_)
            volume_.SetVolume(SavedVolume_);
    } else if (const std::optional<int> level = volume_.Volume()) {
        SavedVolume_ = *level;
        volume_.SetVolume(0);
    } else {
        soundLeftAloneAtHide_ = true;
    }
}

} // namespace glimra
