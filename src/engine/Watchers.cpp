#include "engine/Watchers.h"

#include "engine/Catalogue.h"

namespace glimra {

namespace {

// Switches the handler's own timer off for its run and on again even when the run fails, so
// the watcher never stops for good.
class TTimerPause {
public:
    explicit TTimerPause(TTimerSwitch& timer) : timer_(timer) { timer_.SetEnabled(false); }
    TTimerPause(const TTimerPause&) = delete;
    TTimerPause& operator=(const TTimerPause&) = delete;
    ~TTimerPause() { timer_.SetEnabled(true); }

private:
    TTimerSwitch& timer_;
};

constexpr TPoint kCorner{0, 0};

} // namespace

TMouseWatcher::TMouseWatcher(const TEngineOptions& options, TDesktopPort& desktop,
                             TTrigger& trigger, TTimerSwitch& timer)
    : options_(options), desktop_(desktop), trigger_(trigger), timer_(timer) {}

void TMouseWatcher::Tick() {
    // A read that fails (the workstation locked, a UAC prompt or a secure screen saver up) is no
    // position at all, least of all the corner: the tick is skipped.
    const std::optional<TPoint> read = desktop_.CursorPos();
    if (!read || !options_.CheckMouse)
        return;
    const TPoint position = *read;
    if (position == kCorner && !(LastMousePos_ == kCorner)) {
        // Seen before the trigger runs, so an error in it cannot make the corner fire twice.
        LastMousePos_ = position;
        TTimerPause pause(timer_);
        trigger_.SysHotKeyHotKey();
    }
    LastMousePos_ = position;
}

TNewWindowWatcher::TNewWindowWatcher(const TEngineOptions& options, TDesktopPort& desktop,
                                     const TTrigger& trigger, TTimerSwitch& timer)
    : options_(options), desktop_(desktop), trigger_(trigger), timer_(timer) {}

void TNewWindowWatcher::TriggerToggled() {
    timer_.SetEnabled(!trigger_.WindowsShown());
}

void TNewWindowWatcher::Tick() {
    if (trigger_.WindowsShown()) {
        timer_.SetEnabled(false); // until the next hide wakes it
        return;
    }
    if (!options_.Check_Messenger)
        return;
    TTimerPause pause(timer_);
    desktop_.Refresh();
    const int count = desktop_.Count();
    for (int i = 0; i < count; ++i) {
        const TWindowEntry& entry = desktop_.Entry(i);
        if (IsWatchedChatWindow(entry))
            desktop_.ShowWindow(entry.handle, TShowCommand::kHide);
    }
}

} // namespace glimra
