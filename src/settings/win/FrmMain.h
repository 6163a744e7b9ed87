#pragma once
// The settings window. It is created hidden at start and lives for the whole run; it owns the
// hide-and-show engine with its desktop components and timers, and the options model that its
// controls edit.
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>
#include <windows.h>

#include "engine/HotKeyBinding.h"
#include "engine/Trigger.h"
#include "engine/Watchers.h"
#include "engine/win/EnginePortsWin.h"
#include "common/UpdateSettings.h"
#include "common/win/Handles.h"
#include "platform/Controls.h"
#include "platform/OpenDialog.h"
#include "platform/SysHotKey.h"
#include "platform/VolumeController.h"
#include "platform/WinList.h"
#include "platform/Window.h"
#include "settings/Options.h"
#include "settings/ListFile.h"
#include "settings/OptionsStore.h"
#include "settings/win/WebPageLink.h"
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
    // The popup that tells the user what the update brought.
    virtual void ShowPostUpdateNotice() = 0;
};

// The web pages the window's link labels open.
struct TSettingsLinks {
    TWebPageLink homePage;
    std::string videoGuidePage; // address
    TOpenWebPage openPage;
};

class Tfrm_main : public TForm,
                  private TShellHostPort,
                  private TNoticePort,
                  private TOptionReactions,
                  private TOptionsLoadHooks {
public:
    // update: the usage counter and how long its ping may wait.
    Tfrm_main(TApplication& application, TTrayHost& trayHost, TSettingsLinks links,
              TUpdateSettings update);
    ~Tfrm_main() override;

    // Opens the window from the tray, or brings it to the front when it is already open.
    void OpenFromTray();
    // Appends one word to the title list (the title dialog's add).
    void AddTitleWord(const std::string& word);

protected:
    bool CloseQuery() override;
    bool EndSessionQuery() override;
    void DpiChanged() override;

private:
    // Building the pages (FrmMainPages.cpp).
    void CreateControls();
    void CreateOptionsPage(TWindow& page);
    void CreateTargetGroup(TWindow& page);
    void CreateShowHideGroup(TWindow& page);
    void CreateChatPage(TWindow& page);
    void CreateEnvironmentPage(TWindow& page);
    void CreateAboutPage(TWindow& page);
    void CreateImages();
    TCheckBox& AddOptionBox(TWindow& host, int id, const TRect96& place, const std::string& text,
                            TCheckBoxId box);
    // Controls ↔ options model.
    void ShowOptions();
    void ShowEnabling();
    void TakeRadioButtons();
    void ShowOptionIcons();
    void PaintKnownPrograms(HDC dc, const RECT& bounds, int dpi, std::span<const char* const> names,
                            std::span<const int> images);
    // The user lists.
    void ShowLists();
    void SaveProgramList();
    void bntAddClick();
    void bntDeleteClick();
    void bnttitleAddClick();
    void bntTitleDelClick();
    void DeleteFirstSelectedOf(TListView& list, std::vector<std::string>& items);
    static void ShowList(TListView& list, const std::vector<std::string>& items, int imageIndex);
    void bntFindClick();
    void CheckWebAddress();
    void lbl_infoClick();
    void lbl_info2Click();

    void FormCreate();
    void StartTimerTimer();
    void PingAndPostUpdateNotice();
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
    bool AutostartChanged(bool registered) override;
    void EnablingChanged() override { ShowEnabling(); }
    void OptionsChanged() override { WatchersFollowOptions(); }
    // TOptionsLoadHooks
    void HideTrayIcon() override { trayHost_.SetTrayIconActive(false); }
    void LoadLists() override;

    TApplication& application_;
    TTrayHost& trayHost_;
    TSettingsLinks links_;
    TUpdateSettings update_;
    std::string versionText_; // of "version.ini", read once at creation
    TOptionsModel options_;

    // The controls; the window owns them, these only name them.
    TTabControl* PageControl1 = nullptr;
    std::vector<std::pair<TCheckBox*, TCheckBoxId>> optionBoxes_;
    TRadioButton* RadioChatOnly = nullptr;
    TRadioButton* RadioChatWindow = nullptr;
    TRadioButton* ShowStateRadio1 = nullptr;
    TRadioButton* ShowStateRadio2 = nullptr;
    TRadioButton* HideRadio1 = nullptr;
    TRadioButton* HideRadio2 = nullptr;
    TRadioButton* HideRadio3 = nullptr;
    TComboBox* cboHotkey1 = nullptr;
    TEdit* Edit1 = nullptr;
    TEdit* Edit2 = nullptr;
    TListView* ProgramListView = nullptr;
    TListView* TitleList = nullptr;
    TButton* bntAdd = nullptr;
    TButton* bntDelete = nullptr;
    TCheckBox* Check_explorer = nullptr;
    TCheckBox* Check_sound = nullptr;
    TCheckBox* Check_glimra = nullptr;
    TCheckBox* CheckAuto = nullptr;
    TImageListHolder ImageList1;
    std::vector<TIconHolder> smallIcons_;
    TIconHolder programIcon_;
    TOpenDialog OpenDialog;
    bool showingOptions_ = false;
    std::string toldWebAddress_; // the refused address the user was last told about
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
    TTimer StartTimer;
    TTimer NewWinDetectTimer;
    TTimer MouseDetectTimer;
    TTimer HotKeyRetryTimer;
    TTimer WebAddressCheckTimer;
    TTimerSwitchOf newWindowTimerSwitch_{NewWinDetectTimer};
    TTimerSwitchOf mouseTimerSwitch_{MouseDetectTimer};
    TTimerSwitchOf hotKeyRetrySwitch_{HotKeyRetryTimer};
    std::unique_ptr<THotKeyBinding> hotKeyBinding_;
    TWinRunKey runKey_;
};

} // namespace glimra
