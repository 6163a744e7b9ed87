#pragma once
// The trigger: the hotkey's handler, which the mouse corner calls as well. It flips between
// hiding and showing, runs the page or program action after a hide, and takes the volume down
// and back up around both directions.
#include <functional>

#include "engine/DesktopPort.h"
#include "engine/EngineOptions.h"

namespace glimra {

class TTrigger {
public:
    TTrigger(const TEngineOptions& options, TDesktopPort& desktop, TVolumePort& volume,
             TShellHostPort& shellHost, THotKeyPort& hotKey);
    virtual ~TTrigger() = default;

    void SysHotKeyHotKey();
    // Drops the bound key and binds the one the options name now (key 0 when none).
    void RegisterTriggerKey();

    bool WindowsShown() const noexcept { return WindowsShown_; }
    // Runs after every toggle, so the new-window watcher can wake up or go to sleep.
    std::function<void()> OnToggled;
    int SavedVolume() const noexcept { return SavedVolume_; }

private:
    void RunHideAction();
    void SwitchSound();

    const TEngineOptions& options_;
    TDesktopPort& desktop_;
    TVolumePort& volume_;
    TShellHostPort& shellHost_;
    THotKeyPort& hotKey_;
    bool WindowsShown_ = true;
    int SavedVolume_ = 0;
    // The last hide found the level unreadable and so left the sound alone: the show that
    // follows has nothing to give back, and must not make up a level.
    bool soundLeftAloneAtHide_ = false;
};

} // namespace glimra
