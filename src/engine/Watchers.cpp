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
    return !trigger_.WindowsShown() && !trigger_.Stopped() && options_.Check_Messenger;
}

void TNewWindowWatcher::TriggerToggled() {
    Update();
}

void TNewWindowWatcher::OptionsChanged() {
    Update();
}

void TNewWindowWatcher::Update() {
    if (HasWork())
        StartListening();
    else
        StopListening();
    FollowWithTimer();
}

// The check only has work while some chat window is known; a creation wakes it.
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
    std::erase_if(known_, [this](TKnownChat& chat) { return !CheckOnTick(chat); });
    FollowWithTimer();
}

void TNewWindowWatcher::WindowEvent(TWindowEvent event, WindowHandle handle) {
    if (!listening_ || !HasWork())
        return;
    if (event == TWindowEvent::kDestroyed)
        Forget(handle);
    // A new window may carry the handle of one that has gone unseen.
    if (event == TWindowEvent::kCreated)
        Learn(handle);
    if (const TKnownChat* chat = Known(handle))
        CheckOnEvent(*chat, event);
    FollowWithTimer();
}

// Listening starts before the look at the desktop, so a window created in between is reported
// rather than missed. The pass has just hidden the chat windows it found; they are checked at
// the next tick.
void TNewWindowWatcher::StartListening() {
    if (listening_)
        return;
    listening_ = true;
    windows_.Listen(
        [this](TWindowEvent event, WindowHandle handle) { WindowEvent(event, handle); });
    known_.clear();
    for (const TWindowEntry& entry : windows_.TopLevelWindows())
        if (IsWatchedChatWindow(entry))
            known_.push_back({entry.handle});
}

void TNewWindowWatcher::StopListening() {
    if (!listening_)
        return;
    listening_ = false;
    windows_.Listen({});
    known_.clear();
}

void TNewWindowWatcher::Learn(WindowHandle handle) {
    const bool chat = IsWatchedChatWindow(windows_.Identify(handle));
    TKnownChat* known = Known(handle);
    if (chat && !known)
        known_.push_back({handle});
    if (!chat && known)
        Forget(handle);
    if (chat && known)
        known->checksSeenVisible = 0;
}

void TNewWindowWatcher::Forget(WindowHandle handle) {
    std::erase_if(known_, [handle](const TKnownChat& chat) { return chat.handle == handle; });
}

TNewWindowWatcher::TKnownChat* TNewWindowWatcher::Known(WindowHandle handle) {
    for (TKnownChat& chat : known_)
        if (chat.handle == handle)
            return &chat;
    return nullptr;
}

bool TNewWindowWatcher::CheckOnTick(TKnownChat& chat) {
    const TWindowState state = windows_.State(chat.handle);
    if (state == TWindowState::kGone)
        return false;
    if (state == TWindowState::kHidden) {
        chat.checksSeenVisible = 0;
        return true;
    }
    if (!windows_.IsListed(chat.handle))
        return true;
    const int seen = ++chat.checksSeenVisible;
    if (seen <= kQuickRetries || seen % kSlowRetryChecks == 0)
        HideChat(chat.handle);
    return true;
}

// A chat window is hidden as soon as it is created, before it is shown: most programs show a
// new window before they next take their messages, and the hide runs after that show.
void TNewWindowWatcher::CheckOnEvent(const TKnownChat& chat, TWindowEvent event) {
    const TWindowState state = windows_.State(chat.handle);
    if (state == TWindowState::kGone) {
        Forget(chat.handle);
        return;
    }
    if (state == TWindowState::kHidden && event != TWindowEvent::kCreated)
        return;
    if (windows_.IsListed(chat.handle))
        HideChat(chat.handle);
}

void TNewWindowWatcher::HideChat(WindowHandle handle) {
    desktop_.ShowWindow(handle, TShowCommand::kHide);
    trigger_.NoteHidden(handle);
}

} // namespace glimra
