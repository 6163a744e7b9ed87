#include "engine/Trigger.h"

#include "engine/HideShow.h"
#include "engine/KeyTable.h"

namespace glimra {

namespace {
constexpr unsigned kShiftModifier = 1u << 0;
constexpr unsigned kCtrlModifier = 1u << 1;
constexpr unsigned kAltModifier = 1u << 2;

// A window handle alone may name another program's window by now; the process must match too.
std::vector<TTakenDown> StillThere(const TDesktopPort& desktop,
                                   const std::vector<THiddenWindow>& recorded) {
    std::vector<TTakenDown> stillThere;
    for (const THiddenWindow& window : recorded)
        if (desktop.WindowProcess(window.handle) == window.process)
            stillThere.push_back({window.handle, window.look});
    return stillThere;
}

TShownWindows ShowRecorded(const TEngineOptions& options, TDesktopPort& desktop,
                           const std::vector<THiddenWindow>& recorded) {
    return ShowTakenDown(options, desktop, StillThere(desktop, recorded));
}
} // namespace

unsigned TriggerModifiers(const TEngineOptions& options) {
    return (options.chkShift1 ? kShiftModifier : 0u) | (options.chkCtrl1 ? kCtrlModifier : 0u) |
           (options.chkAlt1 ? kAltModifier : 0u);
}

TShownWindows RestoreWindowsLeftHidden(const TEngineOptions& options, TDesktopPort& desktop,
                                       THiddenRecordStore& record) {
    const std::optional<std::string> text = record.Read();
    if (!text)
        return {};
    TShownWindows shown = ShowRecorded(options, desktop, ParseHiddenRecord(*text));
    record.Remove();
    return shown;
}

void TTrigger::TOwnWindowsNote::SetTrayIconActive(bool active) {
    trayIconOff_ = trayIconOff_ || !active;
    host_.SetTrayIconActive(active);
}

void TTrigger::TOwnWindowsNote::TakeDownOwnWindows() {
    ownWindowsDown_ = true;
    host_.TakeDownOwnWindows();
}

void TTrigger::TOwnWindowsNote::BringBackWhatWentDown() {
    if (trayIconOff_)
        host_.SetTrayIconActive(true);
    if (ownWindowsDown_)
        host_.BringBackOwnWindows();
    trayIconOff_ = ownWindowsDown_ = false;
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
    hotKey_.Add(key, TriggerModifiers(options_));
}

void TTrigger::SysHotKeyHotKey() {
    if (stopped_ || !shellHost_.HotKeyEnabled())
        return;
    const bool show = !WindowsShown_;
    std::vector<TTakenDown> hidden;
    if (show) {
        ownWindows_.BringBackWhatWentDown();
        lastShown_ = StillThere(desktop_, recorded_);
        lastShownAt_ = Clock ? Clock() : 0;
        FollowUp(ShowTakenDown(options_, desktop_, lastShown_));
    } else {
        StopFollowUp(); // no raise of ours may come after the hide's commands
        const bool showsMayBeOnTheirWay = Clock && Clock() - lastShownAt_ < kShowsOnTheirWayMs;
        hidden = HideTargets(options_, desktop_, ownWindows_,
                             showsMayBeOnTheirWay ? lastShown_ : std::vector<TTakenDown>{});
        lastShown_.clear();
    }
    WindowsShown_ = show;
    KeepRecord(hidden);
    if (OnToggled)
        OnToggled();
    // The pass can wait on our own windows (the save as they go down), and a quit may be
    // taken meanwhile: what a hide took down is in the record for the quit to bring back, and
    // nothing else of the hide happens, the sound left as it is.
    if (stopped_ && !WindowsShown_) {
        soundLeftAloneAtHide_ = true;
        return;
    }
    if (!WindowsShown_) {
        soundLeftAloneAtHide_ = false;
        RunHideAction();
    }
    if (options_.Check_sound)
        SwitchSound();
}

// The list is kept in memory whether or not a store is given: a quit request brings back what
// it names.
void TTrigger::KeepRecord(const std::vector<TTakenDown>& hidden) {
    recorded_.clear();
    if (WindowsShown_) {
        if (record_)
            record_->Remove();
        return;
    }
    for (const TTakenDown& window : hidden)
        Remember(window);
    if (record_)
        record_->Write(FormatHiddenRecord(recorded_));
}

bool TTrigger::Remember(const TTakenDown& taken) {
    if (recorded_.size() >= kMaxRecordedWindows)
        return false;
    for (const THiddenWindow& window : recorded_)
        if (window.handle == taken.handle)
            return false;
    const std::optional<TProcessIdentity> process = desktop_.WindowProcess(taken.handle);
    if (process)
        recorded_.push_back({taken.handle, *process, taken.look});
    return process.has_value();
}

// A window made while hidden has no place in the stacking order of the hide: the show leaves
// it where it is.
void TTrigger::NoteHidden(WindowHandle handle) {
    if (stopped_ || WindowsShown_)
        return;
    const auto state = desktop_.OnScreenAs(handle).value_or(TWindowShowState::kNormal);
    if (Remember({handle, {state}}) && record_)
        record_->Write(FormatHiddenRecord(recorded_));
}

void TTrigger::RestoreWindowsLeftHidden() {
    if (record_)
        FollowUp(glimra::RestoreWindowsLeftHidden(options_, desktop_, *record_));
}

void TTrigger::StopForQuit() {
    stopped_ = true;
    StopFollowUp();
}

void TTrigger::FollowUp(const TShownWindows& shown) {
    if (followUp_)
        followUp_->Start(shown);
}

void TTrigger::StopFollowUp() {
    if (followUp_)
        followUp_->Stop();
}

// As the hotkey's show, but whatever the tray menu's switch says: the program is going, and
// nothing it took down may stay down. Its own windows go with it.
void TTrigger::ShowBeforeQuit() {
    if (WindowsShown_)
        return;
    const std::vector<THiddenWindow> hidden = recorded_;
    WindowsShown_ = true;
    recorded_.clear();
    // No follow-up: the program ends before its first look could come.
    ShowRecorded(options_, desktop_, hidden);
    if (record_)
        record_->Remove();
    if (OnToggled)
        OnToggled();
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
