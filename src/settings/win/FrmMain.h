#pragma once
// The settings window. It is created hidden at start and lives for the whole run; it owns the
// desktop components of the hide-and-show engine and the start step of the settings.
#include <memory>
#include <string>
#include <windows.h>

#include "platform/SysHotKey.h"
#include "platform/VolumeController.h"
#include "platform/WinList.h"
#include "platform/Window.h"

namespace glimra {

class TApplication;

// What the settings window needs of the program's other permanent window, the tray host.
class TTrayHost {
public:
    virtual ~TTrayHost() = default;
    virtual void SetTrayIconActive(bool active) = 0;
    virtual bool HotKeyEnabled() const = 0;
};

class Tfrm_main : public TForm {
public:
    Tfrm_main(TApplication& application, TTrayHost& trayHost);

    // Opens the window from the tray, or brings it to the front when it is already open.
    void OpenFromTray();
    const std::string& VersionText() const noexcept { return versionText_; }

protected:
    bool CloseQuery() override;

private:
    void FormCreate();
    void StartTimerTimer();

    TApplication& application_;
    TTrayHost& trayHost_;
    TWinList WinList;
    TSysHotKey SysHotKey;
    std::unique_ptr<TssVolumeController> VolumeController;
    std::string versionText_;
    bool shownOnce_ = false;
    TTimer StartTimer;
};

} // namespace glimra
