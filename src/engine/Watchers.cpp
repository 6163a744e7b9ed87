#include "engine/Watchers.h"

#include "common/Text.h"
#include "engine/Catalogue.h"
#include "engine/HideShow.h"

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

void TMouseWatcher::OptionsChanged() {
    timer_.SetEnabled(options_.CheckMouse);
}

void TMouseWatcher::Tick() {
    if (!options_.CheckMouse)
        return;
    // A read that fails (the workstation locked, a UAC prompt or a secure screen saver up) is no
    // position at all, least of all the corner: the tick is skipped.
    const std::optional<TPoint> read = desktop_.CursorPos();
    if (!read)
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
                                     TTrigger& trigger, TTimerSwitch& timer,
                                     TWindowWatchPort& windows)
    : options_(options), desktop_(desktop), trigger_(trigger), timer_(timer), windows_(windows) {}

TNewWindowWatcher::~TNewWindowWatcher() {
    StopListening();
}

// A program that is ending hides nothing more.
bool TNewWindowWatcher::HasWork() const {
    return !trigger_.WindowsShown() && !trigger_.Stopped() && AnyRuleInForce(options_);
}

void TNewWindowWatcher::TriggerToggled() {
    Update();
}

// The rules in force decide which windows are worth following: those known are chosen again.
void TNewWindowWatcher::OptionsChanged() {
    if (listening_ && HasWork())
        LearnDesktop();
    Update();
}

void TNewWindowWatcher::Update() {
    if (HasWork())
        StartListening();
    else
        StopListening();
    FollowWithTimer();
}

// The check only has work while some window is known; a creation wakes it.
void TNewWindowWatcher::FollowWithTimer() {
    const bool wanted = listening_ && !known_.empty();
    if (wanted != timerOn_)
        timer_.SetEnabled(wanted);
    timerOn_ = wanted;
}

void TNewWindowWatcher::Tick() {
    if (!HasWork()) {
        Update();
        return;
    }
    std::erase_if(known_, [this](TKnownWindow& known) { return !CheckOnTick(known); });
    FollowWithTimer();
}

void TNewWindowWatcher::WindowEvent(TWindowEvent event, WindowHandle handle) {
    if (!listening_ || !HasWork())
        return;
    if (event == TWindowEvent::kDestroyed) {
        Forget(handle);
        FollowWithTimer();
        return;
    }
    // A new window may carry the handle of one that has gone unseen.
    if (event == TWindowEvent::kCreated)
        Learn(handle);
    // Title words may come to any window; and once the known list is full, a window left out
    // of it is still looked at when it shows.
    if (Known(handle) || TitleWordsInForce(options_) || known_.size() >= kMaxKnownWindows)
        CheckOnEvent(handle, event);
    FollowWithTimer();
}

// Listening starts before the look at the desktop, so a window created in between is reported
// rather than missed. The pass has just hidden the targets it found; they are checked at the
// next tick.
void TNewWindowWatcher::StartListening() {
    if (listening_)
        return;
    listening_ = true;
    windows_.Listen(
        [this](TWindowEvent event, WindowHandle handle) { WindowEvent(event, handle); });
    LearnDesktop();
}

void TNewWindowWatcher::StopListening() {
    if (!listening_)
        return;
    listening_ = false;
    windows_.Listen({});
    known_.clear();
}

// Windows that their program keeps hidden are known too: the program may show them later.
void TNewWindowWatcher::LearnDesktop() {
    known_.clear();
    for (const TWindowEntry& entry : windows_.TopLevelWindows())
        if (MayBecomeTarget(options_, entry))
            Know(entry.handle);
}

void TNewWindowWatcher::Learn(WindowHandle handle) {
    const TWindowEntry entry = windows_.Identify(handle);
    const bool follow = !entry.className.empty() &&
                        (MayBecomeTarget(options_, entry) || TitleWordsInForce(options_));
    TKnownWindow* known = Known(handle);
    if (follow && !known)
        Know(handle);
    if (!follow && known)
        Forget(handle);
    if (follow && known)
        known->checksSeenVisible = 0;
}

void TNewWindowWatcher::Know(WindowHandle handle) {
    if (known_.size() < kMaxKnownWindows)
        known_.push_back({handle});
}

void TNewWindowWatcher::Forget(WindowHandle handle) {
    std::erase_if(known_, [handle](const TKnownWindow& known) { return known.handle == handle; });
}

TNewWindowWatcher::TKnownWindow* TNewWindowWatcher::Known(WindowHandle handle) {
    for (TKnownWindow& known : known_)
        if (known.handle == handle)
            return &known;
    return nullptr;
}

TWindowEntry TNewWindowWatcher::Describe(WindowHandle handle) {
    TWindowEntry entry = windows_.Identify(handle);
    entry.title = windows_.Title(handle);
    return entry;
}

// A program rule takes every visible window of its program; the tables and the title words
// only what the window list would take.
bool TNewWindowWatcher::IsTargetNow(const TWindowEntry& entry) {
    return IsProgramRuleWindow(options_, entry) ||
           (IsTarget(options_, entry, TDirection::kHiding) && windows_.IsListed(entry.handle));
}

// A hidden window costs one look per check; only a visible one is asked for more.
bool TNewWindowWatcher::CheckOnTick(TKnownWindow& known) {
    const TWindowState state = windows_.State(known.handle);
    if (state == TWindowState::kGone)
        return false;
    if (state == TWindowState::kHidden) {
        known.checksSeenVisible = 0;
        return true;
    }
    const TWindowEntry entry = Describe(known.handle);
    if (!IsTargetNow(entry))
        return true;
    const int seen = ++known.checksSeenVisible;
    if (seen <= kQuickRetries || seen % kSlowRetryChecks == 0)
        HideWindow(entry);
    return true;
}

// A listed target of the built-in tables or the title words is hidden as soon as it is
// created, before it is shown: most programs show a new window before they next take their
// messages, and the hide runs after that show. A program rule's window waits until it is seen
// on the screen, so that one its program never shows never joins what the show brings back.
void TNewWindowWatcher::CheckOnEvent(WindowHandle handle, TWindowEvent event) {
    const TWindowState state = windows_.State(handle);
    if (state == TWindowState::kGone) {
        Forget(handle);
        return;
    }
    if (state == TWindowState::kHidden && event != TWindowEvent::kCreated)
        return;
    const TWindowEntry entry = Describe(handle);
    if (state == TWindowState::kVisible) {
        if (IsTargetNow(entry))
            HideWindow(entry);
        return;
    }
    if (!IsProgramRuleExe(options_, FoldAscii(entry.exeName)) &&
        IsTarget(options_, entry, TDirection::kHiding) && windows_.IsListed(handle))
        HideWindow(entry);
}

void TNewWindowWatcher::HideWindow(const TWindowEntry& entry) {
    if (HideTarget(entry, desktop_))
        trigger_.NoteHidden(entry.handle);
}

} // namespace glimra
