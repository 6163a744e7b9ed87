#pragma once
// The two watchers: the mouse corner, a second trigger besides the hotkey, and the new-window
// watcher that keeps the targets down while they are hidden.
#include <vector>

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
    // The options changed: the timer runs only while the corner is switched on.
    void OptionsChanged();
    TPoint LastMousePos() const noexcept { return LastMousePos_; }

private:
    const TEngineOptions& options_;
    TDesktopPort& desktop_;
    TTrigger& trigger_;
    TTimerSwitch& timer_;
    TPoint LastMousePos_{-1, -1};
};

// Keeps every window that a rule in force makes a target down while the targets are hidden.
// Window events drive it: the windows that a rule may take (by their class and program) present
// at the hide and every one created since are known by handle, and each is looked at the
// moment an event reports it (its creation, its showing, its new title). Where the system
// reports only creations (Wine), a periodic check of the known windows alone, one style read
// each while they stay hidden, catches the rest: a window its program shows again, a pop-up
// shown after its creation, or one that gains its title late.
class TNewWindowWatcher {
public:
    TNewWindowWatcher(const TEngineOptions& options, TDesktopPort& desktop, TTrigger& trigger,
                      TTimerSwitch& timer, TWindowWatchPort& windows);
    ~TNewWindowWatcher();
    TNewWindowWatcher(const TNewWindowWatcher&) = delete;
    TNewWindowWatcher& operator=(const TNewWindowWatcher&) = delete;

    // NewWinDetectTimerTimer: the periodic check.
    void Tick();
    // The trigger toggled, or the options changed. The watcher has work only while the targets
    // are hidden and some rule is in force; otherwise no event is reported and its timer sleeps.
    // The timer sleeps, too, while no window is known.
    void TriggerToggled();
    void OptionsChanged();
    void WindowEvent(TWindowEvent event, WindowHandle handle);

    // A visible target is hidden again on each of this many checks in a row; after that, its
    // program is taken to be busy with the hides already given, and one more follows only
    // every kSlowRetryChecks checks until it catches up.
    static constexpr int kQuickRetries = 3;
    static constexpr int kSlowRetryChecks = 20;
    // Windows followed at once; more are looked at when their events come, not at the checks.
    static constexpr size_t kMaxKnownWindows = 1024;

private:
    struct TKnownWindow {
        WindowHandle handle;
        int checksSeenVisible = 0;
    };
    bool HasWork() const;
    void Update();
    void FollowWithTimer();
    void StartListening();
    void StopListening();
    void LearnDesktop();
    void Learn(WindowHandle handle);
    void Know(WindowHandle handle);
    void Forget(WindowHandle handle);
    TKnownWindow* Known(WindowHandle handle);
    // False when the window is gone.
    bool CheckOnTick(TKnownWindow& known);
    void CheckOnEvent(WindowHandle handle, TWindowEvent event);
    // The window as it is now, with its title; whether a rule in force takes it.
    bool IsTargetNow(const TWindowEntry& entry);
    TWindowEntry Describe(WindowHandle handle);
    // Hides the window as the pass does and has the trigger note it with what its hide took
    // down.
    void HideWindow(const TWindowEntry& entry);

    const TEngineOptions& options_;
    TDesktopPort& desktop_;
    TTrigger& trigger_;
    TTimerSwitch& timer_;
    TWindowWatchPort& windows_;
    bool listening_ = false;
    bool timerOn_ = false;
    std::vector<TKnownWindow> known_;
};

} // namespace glimra
