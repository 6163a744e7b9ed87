#pragma once
// Ostrel's assembly: the options model, the hide-and-show engine with its desktop components
// and timers, the tray host, and the settings window with its pages. It answers what the engine
// and the options ask of the program around them, and runs the settings start step.
#include <memory>
#include <string>

#include "chat/ChatSettings.h"
#include "common/UpdateSettings.h"
#include "engine/HiddenRecord.h"
#include "engine/HotKeyBinding.h"
#include "engine/Trigger.h"
#include "engine/Watchers.h"
#include "engine/win/EnginePortsWin.h"
#include "platform/SysHotKey.h"
#include "platform/WinList.h"
#include "platform/Window.h"
#include "settings/Options.h"
#include "settings/OptionsStore.h"
#include "settings/WebLinks.h"
#include "settings/win/FrmMain.h"
#include "shell/win/FrmTemp.h"

namespace glimra {

class TApplication;
class TOptionsPage;
class TEnvironmentPage;
class TChatPage;

// A window that is never shown, for the engine's timers.
class TEngineWindow : public TWindow {
public:
    TEngineWindow();
};

// What Ostrel reads at start besides the options: the web links, the update settings and the
// chat server of "Config.ini"; and whether the chat service is open, which the build decides.
struct TOstrelSettings {
    TWebLinks web;
    TUpdateSettings update;
    TChatSettings chat;
    bool chatServiceOpen = false;
};

class TOstrelProgram final : private TShellHostPort,
                             private TOptionReactions,
                             private TOptionsLoadHooks,
                             private TSettingsStartStep {
public:
    TOstrelProgram(TApplication& application, TOstrelSettings settings);
    ~TOstrelProgram() override;
    TOstrelProgram(const TOstrelProgram&) = delete;
    TOstrelProgram& operator=(const TOstrelProgram&) = delete;

    Tfrm_main& SettingsWindow() noexcept { return *frm_main_; }
    Tfrm_temp& TrayHost() noexcept { return frm_temp_; }
    const TOptionsModel& Options() const noexcept { return options_; }

private:
    void CreateEngine();
    void CreateSettingsWindow();
    void LoadOptions();
    void WatchersFollowOptions();
    void QuitOnRequest();
    void SendPingUnlessQuitting(const std::string& url);
    bool Ending() const noexcept;

    // TShellHostPort
    bool HotKeyEnabled() const override { return options_.HotKeyEnabled(); }
    void SetTrayIconActive(bool active) override { frm_temp_.SetTrayIconActive(active); }
    void TakeDownOwnWindows() override;
    void BringBackOwnWindows() override;
    // TOptionReactions
    void RebindHotKey() override { trigger_->RegisterTriggerKey(); }
    bool AutostartChanged(bool registered) override;
    void EnablingChanged() override;
    void OptionsChanged() override { WatchersFollowOptions(); }
    // TOptionsLoadHooks
    void HideTrayIcon() override { frm_temp_.SetTrayIconActive(false); }
    void LoadLists() override;
    void NoteListCutAtLoad(TUserList list, const std::string& path);
    // TSettingsStartStep
    void PrepareTrigger() override;
    void Finish() override;

    TApplication& application_;
    TOstrelSettings settings_;
    TWebPageLink homePage_;
    std::string versionText_; // of "version.ini", read once at start
    bool quitRequested_ = false;
    TOptionsModel options_;
    Tfrm_temp frm_temp_;

    TEngineWindow engineWindow_;
    TWinList WinList;
    TSysHotKey SysHotKey;
    TWinDesktop desktop_{WinList};
    TWinWindowWatch windowWatch_{WinList};
    TWinHotKey hotKeyPort_{SysHotKey};
    TWinVolume volumePort_;
    TTimer NewWinDetectTimer;
    TTimer MouseDetectTimer;
    TTimer ShowOrderTimer;
    TTimer HotKeyRetryTimer;
    TTimerSwitchOf newWindowTimerSwitch_{NewWinDetectTimer};
    TTimerSwitchOf mouseTimerSwitch_{MouseDetectTimer};
    TTimerSwitchOf showOrderTimerSwitch_{ShowOrderTimer};
    TTimerSwitchOf hotKeyRetrySwitch_{HotKeyRetryTimer};
    std::unique_ptr<THotKeyBinding> hotKeyBinding_;
    std::unique_ptr<TTrigger> trigger_;
    std::unique_ptr<THiddenRecordFile> hiddenRecord_;
    std::unique_ptr<TStackingFollowUp> stackingFollowUp_;
    std::unique_ptr<TMouseWatcher> mouseWatcher_;
    std::unique_ptr<TNewWindowWatcher> newWindowWatcher_;

    // The window owns its pages; these name those that the options' load and reactions reach.
    TOptionsPage* optionsPage_ = nullptr;
    TEnvironmentPage* environmentPage_ = nullptr;
    TChatPage* chatPage_ = nullptr;
    std::unique_ptr<Tfrm_main> frm_main_;
};

} // namespace glimra
