#pragma once
// The settings window. It is created hidden at start and lives for the whole run; it owns the
// hide-and-show engine with its desktop components and timers, and the options model that its
// controls edit.
#include <memory>
#include <string>
#include <windows.h>

#include "engine/HotKeyBinding.h"
#include "engine/Trigger.h"
#include "engine/Watchers.h"
#include "engine/win/EnginePortsWin.h"
#include "platform/SysHotKey.h"
#include "platform/VolumeController.h"
#include "platform/WinList.h"
#include "platform/Window.h"
#include "settings/Options.h"
#include "settings/OptionsStore.h"
#include "settings/win/AutostartWin.h"

namespace glimra {

class TApplication;
class TFileError;

// What the settings window needs of the program's other permanent window, the tray host.
class TTrayHost {
public:
    virtual ~TTrayHost() = default;
    virtual void SetTrayIconActive(bool active) = 0;
    virtual bool HotKeyEnabled() const = 0;
    virtual void ShowTrayNotice(const std::string& title, const std::string& text) = 0;
};

class Tfrm_main : public TForm,
                  private TShellHostPort,
                  private TNoticePort,
                  private TOptionReactions,
                  private TOptionsLoadHooks {
public:
    Tfrm_main(TApplication& application, TTrayHost& trayHost);
    ~Tfrm_main() override;

    // Opens the window from the tray, or brings it to the front when it is already open.
    void OpenFromTray();

protected:
    bool CloseQuery() override;
    bool EndSessionQuery() override;

private:
    void FormCreate();
    void StartTimerTimer();
    void LoadOptions();
    void SaveOptions();
    bool AskCloseWithoutSaving(const TFileError& error);
    void WatchersFollowOptions();

    // TShellHostPort
    bool HotKeyEnabled() const override { return trayHost_.HotKeyEnabled(); }
    void SetTrayIconActive(bool active) override { trayHost_.SetTrayIconActive(active); }
    void CloseSettingsWindow() override;
    // TNoticePort
    void ShowTrayNotice(const std::string& title, const std::string& text) override {
        trayHost_.ShowTrayNotice(title, text);
    }
    // TOptionReactions
    void RebindHotKey() override;
    void AutostartChanged(bool registered) override;
    void EnablingChanged() override {}
    void OptionsChanged() override { WatchersFollowOptions(); }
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
    std::unique_ptr<THiddenRecordFile> hiddenRecord_;
    std::unique_ptr<TMouseWatcher> mouseWatcher_;
    std::unique_ptr<TNewWindowWatcher> newWindowWatcher_;
    bool shownOnce_ = false;
    TTimer StartTimer;
    TTimer NewWinDetectTimer;
    TTimer MouseDetectTimer;
    TTimer HotKeyRetryTimer;
    TTimerSwitchOf newWindowTimerSwitch_{NewWinDetectTimer};
    TTimerSwitchOf mouseTimerSwitch_{MouseDetectTimer};
    TTimerSwitchOf hotKeyRetrySwitch_{HotKeyRetryTimer};
    std::unique_ptr<THotKeyBinding> hotKeyBinding_;
    TWinRunKey runKey_;
};

} // namespace glimra
