#pragma once
// The two timer-driven watchers: the mouse corner, a second trigger besides the hotkey, and
// the new-window watcher that keeps MSN and NateOn chat windows down while the targets are
// hidden.
#include "engine/DesktopPort.h"
#include "engine/EngineOptions.h"
#include "engine/Trigger.h"

namespace glimra {

class TMouseWatcher {
public:
    TMouseWatcher(const TEngineOptions& options, TDesktopPort& desktop, TTrigger& trigger,
                  TTimerSwitch& timer);

    // MouseDetectTimerTimer: each arrival at (0,0) seen by a tick triggers once.
    void Tick();
    TPoint LastMousePos() const noexcept { return LastMousePos_; }

private:
    const TEngineOptions& options_;
    TDesktopPort& desktop_;
    TTrigger& trigger_;
    TTimerSwitch& timer_;
    TPoint LastMousePos_{-1, -1};
};

class TNewWindowWatcher {
public:
    TNewWindowWatcher(const TEngineOptions& options, TDesktopPort& desktop, const TTrigger& trigger,
                      TTimerSwitch& timer);

    // NewWinDetectTimerTimer.
    void Tick();
    // The trigger toggled. The watcher has nothing to do while the targets are shown, so its
    // timer sleeps then instead of waking the program many times a second for nothing.
    void TriggerToggled();

private:
    const TEngineOptions& options_;
    TDesktopPort& desktop_;
    const TTrigger& trigger_;
    TTimerSwitch& timer_;
};

} // namespace glimra
