#include "settings/win/FrmMain.h"

#include "common/VersionText.h"
#include "common/win/ExecutablePath.h"
#include "platform/Application.h"
#include "platform/ErrorGuard.h"
#include "settings/DataDirectory.h"

namespace glimra {

namespace {
constexpr int kClientWidth = 391;
constexpr int kClientHeight = 728;
// The new-window watcher's check behind its window events: short enough that a chat window
// its messenger shows again (no event under Wine) is down within 100 ms, long enough to cost
// next to nothing while the windows are hidden (under Wine every tick is a round trip to the
// wineserver).
constexpr UINT kNewWindowPeriodMs = 80;
constexpr UINT kMousePeriodMs = 100;

std::string ConfigFilePath() {
    return ExecutableDirectory() + "\\Config.ini";
}
} // namespace

Tfrm_main::Tfrm_main(TApplication& application, TTrayHost& trayHost)
    : application_(application), trayHost_(trayHost),
      StartTimer(*this, 1, [this] { StartTimerTimer(); }),
      NewWinDetectTimer(*this, kNewWindowPeriodMs, [this] { newWindowWatcher_->Tick(); }),
      MouseDetectTimer(*this, kMousePeriodMs, [this] { mouseWatcher_->Tick(); }) {
    TCreateParams params;
    params.className = L"Tfrm_main";
    params.style = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
    params.exStyle = WS_EX_TOPMOST | WS_EX_CONTROLPARENT;
    params.owner = application.Handle();
    Create(params);
    TOptionReactions& reactions = *this;
    options_.SetReactions(&reactions);
    FormCreate();
}

Tfrm_main::~Tfrm_main() {
    options_.SetReactions(nullptr);
}

void Tfrm_main::FormCreate() {
    application_.SetTitle("Glimra");
    // Errors that escape an event handler are dropped: the program goes on with the next event.
    SetApplicationErrorHandler([](const std::exception*) {});
    SysHotKey.SetActive(true);
    VolumeController = std::make_unique<TssVolumeController>();
    volumePort_ = std::make_unique<TWinVolume>(*VolumeController);
    TShellHostPort& shellHost = *this;
    trigger_ = std::make_unique<TTrigger>(options_.Engine(), desktop_, *volumePort_, shellHost,
                                          hotKeyPort_);
    mouseWatcher_ =
        std::make_unique<TMouseWatcher>(options_.Engine(), desktop_, *trigger_, mouseTimerSwitch_);
    newWindowWatcher_ = std::make_unique<TNewWindowWatcher>(options_.Engine(), desktop_, *trigger_,
                                                            newWindowTimerSwitch_, windowWatch_);
    trigger_->OnToggled = [this] { newWindowWatcher_->TriggerToggled(); };
    SysHotKey.OnHotKey = [this](int) { trigger_->SysHotKeyHotKey(); };
    SetCaption("Glimra v" + ReadVersionText(ExecutableDirectory() + "\\version.ini") + "   (-_-)/");
    StartTimer.SetEnabled(true);
}

// The settings start step. The usage ping and the post-update notice follow the hotkey
// binding once they exist.
void Tfrm_main::StartTimerTimer() {
    StartTimer.SetEnabled(false);
    LoadOptions();
    trigger_->RegisterTriggerKey();
    WatchersFollowOptions();
}

// Every option reaction lands here as well (the mouse corner's box rebinds the hotkey, the
// messenger box changes the enabling), so each watcher's timer runs only while it has work.
void Tfrm_main::WatchersFollowOptions() {
    if (mouseWatcher_)
        mouseWatcher_->OptionsChanged();
    if (newWindowWatcher_)
        newWindowWatcher_->OptionsChanged();
}

void Tfrm_main::LoadOptions() {
    TOptionsLoadHooks& hooks = *this;
    ApplyOptionValues(ReadOptionValues(OptionsFilePath(), ConfigFilePath()), options_, hooks);
}

void Tfrm_main::SaveOptions() {
    glimra::SaveOptions(options_, OptionsFilePath());
}

void Tfrm_main::RebindHotKey() {
    trigger_->RegisterTriggerKey();
    WatchersFollowOptions();
}

void Tfrm_main::EnablingChanged() {
    WatchersFollowOptions();
}

// The autostart entry is written by its own module once it exists.
void Tfrm_main::AutostartChanged(bool) {}

void Tfrm_main::CloseSettingsWindow() {
    SendMessageW(Handle(), WM_CLOSE, 0, 0);
}

void Tfrm_main::OpenFromTray() {
    if (!shownOnce_) {
        SetClientSizeCentred(kClientWidth, kClientHeight);
        shownOnce_ = true;
    }
    BringToFront();
}

bool Tfrm_main::CloseQuery() {
    SaveOptions();
    return true;
}

} // namespace glimra
