#include "settings/win/FrmMain.h"

#include "common/VersionText.h"
#include "common/win/ExecutablePath.h"
#include "platform/Application.h"
#include "platform/ErrorGuard.h"

namespace glimra {

namespace {
constexpr int kClientWidth = 391;
constexpr int kClientHeight = 728;
} // namespace

Tfrm_main::Tfrm_main(TApplication& application, TTrayHost& trayHost)
    : application_(application), trayHost_(trayHost),
      StartTimer(*this, 1, [this] { StartTimerTimer(); }) {
    TCreateParams params;
    params.className = L"Tfrm_main";
    params.style = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
    params.exStyle = WS_EX_TOPMOST | WS_EX_CONTROLPARENT;
    params.owner = application.Handle();
    Create(params);
    FormCreate();
}

void Tfrm_main::FormCreate() {
    application_.SetTitle("Glimra");
    // Errors that escape an event handler are dropped: the program goes on with the next event.
    SetApplicationErrorHandler([](const std::exception*) {});
    SysHotKey.SetActive(true);
    VolumeController = std::make_unique<TssVolumeController>();
    versionText_ = ReadVersionText(ExecutableDirectory() + "\\version.ini");
    SetCaption("Glimra v" + versionText_ + "   (-_-)/");
    StartTimer.SetEnabled(true);
}

void Tfrm_main::StartTimerTimer() { StartTimer.SetEnabled(false); }

void Tfrm_main::OpenFromTray() {
    if (!shownOnce_) {
        SetClientSizeCentred(kClientWidth, kClientHeight);
        shownOnce_ = true;
    }
    BringToFront();
}

bool Tfrm_main::CloseQuery() { return true; }

} // namespace glimra
