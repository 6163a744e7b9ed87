#pragma once
// The tray host: the application's main window, never shown. It carries the tray icon and its
// menu; closing it ends the program.
#include <functional>
#include <string>
#include <windows.h>

#include "common/win/Handles.h"
#include "engine/DesktopPort.h"
#include "platform/MsnPopUp.h"
#include "platform/TrayIcon.h"
#include "platform/Window.h"
#include "settings/Options.h"
#include "shell/win/FrmInfo.h"

namespace glimra {

// The engine's notices come here straight, as balloons of the tray icon.
class Tfrm_temp : public TForm, public TNoticePort {
public:
    // The tray menu's "단축키 동작" shows and switches the options' hotkey switch.
    Tfrm_temp(HWND applicationWindow, TOptionsModel& options);
    ~Tfrm_temp() override;

    void SetTrayIconActive(bool active) { RxTrayIcon.SetActive(active); }
    bool TrayIconActive() const noexcept { return RxTrayIcon.Active(); }
    void ShowTrayNotice(const std::string& title, const std::string& text) override {
        RxTrayIcon.ShowBalloon(title, text);
    }
    // The popup at the corner of the screen that tells what the update brought; its link leads
    // to the maker's home page.
    void SetPostUpdateNoticeLink(const std::string& address) { MSNPopUp1.Settings.URL = address; }
    void ShowPostUpdateNotice();

    std::function<void()> OnOpenSettings;
    // Another program asked the program to end (see QuitRequest.h).
    std::function<void()> OnQuitRequest;
    // Asked by the tray menu's exit before the program ends: false keeps it running.
    std::function<bool()> OnExitQuery;
    // Ends the program without asking anything, its tray icon gone first.
    void EndProgram();
    // The maker's home page that the help window links to, and how it opens a web page.
    TWebPageLink HomePage;
    TOpenWebPage OnOpenWebPage;

protected:
    bool IsMainForm() const override { return true; }
    bool CloseQuery() override;
    // The settings window's own query saves at the end of the session; nobody is asked here.
    bool EndSessionQuery() override { return true; }
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    static TMenuHolder CreatePopupMenuItems();
    void ShowHotKeyEnabled();
    void SetUpPostUpdateNotice();
    void PopupMenuCommand(UINT commandId);
    void StartTimerTimer();
    void FirstRunCheck();
    void EnableHotKeyClick();
    void N3Click();

    TOptionsModel& options_;
    TIconHolder icon_;
    TMenuHolder PopupMenu;
    TTrayIcon RxTrayIcon;
    TTimer StartTimer;
    TMSNPopUp MSNPopUp1;
    Tfrm_info* openHelp_ = nullptr;
    bool ending_ = false; // EndProgram: the close asks nothing
};

} // namespace glimra
