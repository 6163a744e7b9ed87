#pragma once
// The two watchers: the mouse corner, a second trigger besides the hotkey, and the new-window
// watcher that keeps MSN and NateOn chat windows down while the targets are hidden.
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

// Keeps MSN and NateOn chat windows down while the targets are hidden. Window events drive it:
// the chat windows present at the hide and every one created since are known by handle, and
// each is hidden the moment an event reports it (its creation, its showing, its new title).
// Where the system reports only creations (Wine), a periodic check of the known chat windows
// alone, one style read each, catches the rest: a chat window its messenger shows again, or
// one that gains its title late.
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
    // are hidden and Check_Messenger is on; otherwise no event is reported and its timer sleeps.
    // The timer sleeps, too, while no chat window is known.
    void TriggerToggled();
    void OptionsChanged();
    void WindowEvent(TWindowEvent event, WindowHandle handle);

    // A visible chat window is hidden again on each of this many checks in a row; after that,
    // its program is taken to be busy with the hides already given, and one more follows only
    // every kSlowRetryChecks checks until it catches up.
    static constexpr int kQuickRetries = 3;
    static constexpr int kSlowRetryChecks = 20;

private:
    struct TKnownChat {
        WindowHandle handle;
        int checksSeenVisible = 0;
    };
    bool HasWork() const;
    void Update();
    void FollowWithTimer();
    void StartListening();
    void StopListening();
    void Learn(WindowHandle handle);
    void Forget(WindowHandle handle);
    TKnownChat* Known(WindowHandle handle);
    // False when the window is gone.
    bool CheckOnTick(TKnownChat& chat);
    void CheckOnEvent(const TKnownChat& chat, TWindowEvent event);
    // Hides the chat window and has the trigger note it with what its hide took down.
    void HideChat(WindowHandle handle);

    const TEngineOptions& options_;
    TDesktopPort& desktop_;
    TTrigger& trigger_;
    TTimerSwitch& timer_;
    TWindowWatchPort& windows_;
    bool listening_ = false;
    bool timerOn_ = false;
    std::vector<TKnownChat> known_;
};

} // namespace glimra
