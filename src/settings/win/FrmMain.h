#pragma once
// The settings window. It is created hidden at start and lives for the whole run; it owns the
// hide-and-show engine with its desktop components and timers, and the options model that its
// controls edit.
#include <memory>
#include <windows.h>

#include "engine/Trigger.h"
#include "engine/Watchers.h"
#include "engine/win/EnginePortsWin.h"
#include "platform/SysHotKey.h"
#include "platform/VolumeController.h"
#include "platform/WinList.h"
#include "platform/Window.h"
#include "settings/Options.h"
#include "settings/OptionsStore.h"

namespace glimra {

class TApplication;

// What the settings window needs of the program's other permanent window, the tray host.
class TTrayHost {
public:
    virtual ~TTrayHost() = default;
    virtual void SetTrayIconActive(bool active) = 0;
    virtual bool HotKeyEnabled() const = 0;
};

class Tfrm_main : public TForm,
                  private TShellHostPort,
                  private TOptionReactions,
                  private TOptionsLoadHooks {
public:
    Tfrm_main(TApplication& application, TTrayHost& trayHost);
    ~Tfrm_main() override;

    // Opens the window from the tray, or brings it to the front when it is already open.
    void OpenFromTray();

protected:
    bool CloseQuery() override;

private:
    void FormCreate();
    void StartTimerTimer();
    void LoadOptions();
    void SaveOptions();
    void WatchersFollowOptions();

    // TShellHostPort
    bool HotKeyEnabled() const override { return trayHost_.HotKeyEnabled(); }
    void SetTrayIconActive(bool active) override { trayHost_.SetTrayIconActive(active); }
    void CloseSettingsWindow() override;
    // TOptionReactions
    void RebindHotKey() override;
    void AutostartChanged(bool registered) override;
    void EnablingChanged() override;
    // TOptionsLoadHooks
    void HideTrayIcon() override { trayHost_.SetTrayIconActive(false); }
    void LoadLists() override {}

    TApplication& application_;
    TTrayHost& trayHost_;
    TOptionsModel options_;
    TWinList WinList;
    TSysHotKey SysHotKey;
    std::unique_ptr<TssVolumeController> VolumeController;
    TWinDesktop desktop_{WinList};
    TWinWindowWatch windowWatch_{WinList};
    TWinHotKey hotKeyPort_{SysHotKey};
    std::unique_ptr<TWinVolume> volumePort_;
    std::unique_ptr<TTrigger> trigger_;
    std::unique_ptr<TMouseWatcher> mouseWatcher_;
    std::unique_ptr<TNewWindowWatcher> newWindowWatcher_;
    bool shownOnce_ = false;
    TTimer StartTimer;
    TTimer NewWinDetectTimer;
    TTimer MouseDetectTimer;
    TTimerSwitchOf newWindowTimerSwitch_{NewWinDetectTimer};
    TTimerSwitchOf mouseTimerSwitch_{MouseDetectTimer};
};

} // namespace glimra
