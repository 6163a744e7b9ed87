#pragma once
// The trigger: the hotkey's handler, which the mouse corner calls as well. It flips between
// hiding and showing, runs the page or program action after a hide, and takes the volume down
// and back up around both directions.
#include <cstdint>
#include <functional>

#include "engine/DesktopPort.h"
#include "engine/EngineOptions.h"
#include "engine/HiddenRecord.h"
#include "engine/HideShow.h"
#include "engine/StackingFollowUp.h"

namespace glimra {

// The modifier keys the options add to the trigger key, as the hotkey port takes them.
unsigned TriggerModifiers(const TEngineOptions& options);

// Of what a run that ended without showing left hidden (killed, or crashed), brings back what
// its next show would have shown, as its show would have: the windows that still belong to the
// same processes. Then drops the record. Returns what it showed.
TShownWindows RestoreWindowsLeftHidden(const TEngineOptions& options, TDesktopPort& desktop,
                                       THiddenRecordStore& record);

class TTrigger {
public:
    TTrigger(const TEngineOptions& options, TDesktopPort& desktop, TVolumePort& volume,
             TShellHostPort& shellHost, THotKeyPort& hotKey);
    virtual ~TTrigger() = default;

    void SysHotKeyHotKey();
    // Where the trigger keeps the record of what its hide took down; none by default.
    void SetHiddenRecord(THiddenRecordStore* store) noexcept { record_ = store; }
    // What makes sure of the stacking order after each show; none by default.
    void SetStackingFollowUp(TStackingFollowUp* followUp) noexcept { followUp_ = followUp; }
    // A window hidden while the targets are hidden, by other means than the pass (the
    // new-window watcher): it joins the record, with the state it has.
    void NoteHidden(WindowHandle handle);
    // At start: of what a run that ended without showing left hidden, brings back what its next
    // show would have shown, where it still belongs to the same process; then drops the record.
    // The state stays "shown".
    void RestoreWindowsLeftHidden();
    // The program is going to end: from now on neither the hotkey nor the mouse corner does
    // anything, and nothing more joins the record. For good: a quit cannot be taken back.
    void StopForQuit();
    bool Stopped() const noexcept { return stopped_; }
    // Before the program ends on request: brings back, as the next show would, what the last
    // hide took down (and the new-window watcher since), where it still belongs to the same
    // process, with the sound; then drops the record. Nothing when the windows are shown.
    void ShowBeforeQuit();
    // Drops the bound key and binds the one the options name now (key 0 when none).
    void RegisterTriggerKey();

    bool WindowsShown() const noexcept { return WindowsShown_; }
    // Runs after every toggle, so the new-window watcher can wake up or go to sleep.
    std::function<void()> OnToggled;
    // Milliseconds of a steady clock. Without it a hide counts only what it sees on the screen.
    std::function<std::uint64_t()> Clock;
    // How long after a show a hide still counts the windows that show brought back as on the
    // screen, though their programs may not have taken the command yet (a busy machine).
    static constexpr std::uint64_t kShowsOnTheirWayMs = 3000;
    int SavedVolume() const noexcept { return SavedVolume_; }

private:
    // Notes what the hiding pass does to the program's own windows, so that the show undoes
    // exactly that and needs no pass over the desktop of its own.
    class TOwnWindowsNote final : public TShellHostPort {
    public:
        explicit TOwnWindowsNote(TShellHostPort& host) : host_(host) {}
        bool HotKeyEnabled() const override { return host_.HotKeyEnabled(); }
        void SetTrayIconActive(bool active) override;
        void TakeDownOwnWindows() override;
        void BringBackOwnWindows() override { host_.BringBackOwnWindows(); }
        void BringBackWhatWentDown();

    private:
        TShellHostPort& host_;
        bool trayIconOff_ = false;
        bool ownWindowsDown_ = false;
    };

    void RunHideAction();
    void SwitchSound();
    void KeepRecord(const std::vector<TTakenDown>& hidden);
    void FollowUp(const TShownWindows& shown);
    void StopFollowUp();
    // Adds the window with its process to the record in memory; false when it was there already,
    // its process cannot be told, or the record is full.
    bool Remember(const TTakenDown& window);

    const TEngineOptions& options_;
    TDesktopPort& desktop_;
    TVolumePort& volume_;
    TShellHostPort& shellHost_;
    THotKeyPort& hotKey_;
    TOwnWindowsNote ownWindows_{shellHost_};
    bool WindowsShown_ = true;
    int SavedVolume_ = 0;
    // The last hide found the level unreadable and so left the sound alone: the show that
    // follows has nothing to give back, and must not make up a level.
    bool soundLeftAloneAtHide_ = false;
    bool stopped_ = false;
    THiddenRecordStore* record_ = nullptr;
    TStackingFollowUp* followUp_ = nullptr;
    std::vector<THiddenWindow> recorded_;
    std::vector<TTakenDown> lastShown_;
    std::uint64_t lastShownAt_ = 0;
};

} // namespace glimra
