#include "shell/win/FrmTemp.h"

#include <memory>

#include "settings/DataDirectory.h"
#include "platform/OwnWindows.h"
#include "platform/UiFont.h"
#include "settings/FirstRunNotice.h"
#include "settings/PostUpdateNotice.h"
#include "settings/win/Pictures.h"
#include "shell/win/FrmHotInfo.h"
#include "shell/win/QuitRequest.h"

namespace glimra {

namespace {

enum TTrayMenuItem : UINT {
    kItemOpen = 101,   // N1
    kItemEnableHotKey, // EnableHotKey
    kItemHelp,         // N3
    kItemExit,         // X1
};

// The tray host's start step shows as the property "GlimraStartStep" of this window (value 1)
// once the first-run check has run, its notice made if one is due, for whoever diagnoses a
// start that seems to hang; the settings window keeps the same property for its own step.
constexpr const wchar_t* kStartStepProperty = L"GlimraStartStep";

} // namespace

Tfrm_temp::Tfrm_temp(HWND applicationWindow, TOptionsModel& options)
    : options_(options), icon_(LoadProgramIcon(GetSystemMetrics(SM_CXSMICON))),
      PopupMenu(CreatePopupMenuItems()), RxTrayIcon(icon_.get(), "나를 지켜주는 \"Glimra\""),
      StartTimer(*this, 1, [this] { StartTimerTimer(); }), MSNPopUp1(*this) {
    TCreateParams params;
    params.className = L"Tfrm_temp";
    params.caption = "frm_temp";
    params.style = WS_CAPTION | WS_SYSMENU;
    params.owner = applicationWindow;
    Create(params);

    ShowHotKeyEnabled();
    RxTrayIcon.SetPopupMenu(PopupMenu.get());
    RxTrayIcon.OnMenuCommand = [this](UINT id) { PopupMenuCommand(id); };
    RxTrayIcon.SetActive(true);
    StartTimer.SetEnabled(true);
}

Tfrm_temp::~Tfrm_temp() {
    RxTrayIcon.SetActive(false);
    RemovePropW(Handle(), kStartStepProperty);
}

TMenuHolder Tfrm_temp::CreatePopupMenuItems() {
    TMenuHolder menu(CreatePopupMenu());
    HMENU m = menu.get();
    AppendMenuW(m, MF_STRING, kItemOpen, L"Glimra 열기(&O)..");
    AppendMenuW(m, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(m, MF_STRING, kItemEnableHotKey, L"단축키 동작");
    AppendMenuW(m, MF_STRING, kItemHelp, L"도움말..");
    AppendMenuW(m, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(m, MF_STRING, kItemExit, L"프로그램 종료(&X)");
    SetMenuDefaultItem(m, kItemOpen, FALSE);
    return menu;
}

// A light green that fades to white, the title in bold over the text, which is a link to the
// home page; under the mouse the link shows as one. Its Hangul stays Hangul in every font: the
// character set wins over a face that has no Hangul.
void Tfrm_temp::SetUpPostUpdateNotice() {
    TPopUpSettings& popUp = MSNPopUp1.Settings;
    popUp.Title = kPostUpdateNoticeTitle;
    popUp.Text = kPostUpdateNoticeText;
    popUp.TitleFont = {UiFontFace(), 12, true, false, RGB(0, 0, 0), HANGEUL_CHARSET};
    popUp.TextFont = {UiFontFace(), 12, false, false, RGB(0, 0, 0), HANGEUL_CHARSET};
    popUp.HoverFont = {L"MS Sans Serif", 11, false, true, RGB(0, 0, 255), HANGEUL_CHARSET};
    popUp.Width = 160;
    popUp.Height = 121;
    popUp.GradientTop = RGB(217, 255, 153);
    popUp.GradientBottom = RGB(255, 255, 255);
    popUp.IconLeft = 8;
    popUp.IconTop = 8;
    popUp.TimeOut = std::chrono::seconds(7);
    popUp.ScrollSpeed = 9;
}

// A tray host already gone (the program is ending) shows nothing. The notice is dressed when it
// is shown: its fonts need the system's font list searched, which a start does not wait for.
// While the program's windows are down it waits for them to come back.
void Tfrm_temp::ShowPostUpdateNotice() {
    TOwnWindows::Instance().WhenShown([this] {
        if (!Handle())
            return;
        SetUpPostUpdateNotice();
        MSNPopUp1.ShowPopUp();
    });
}

void Tfrm_temp::ShowHotKeyEnabled() {
    CheckMenuItem(PopupMenu.get(), kItemEnableHotKey,
                  MF_BYCOMMAND | (options_.HotKeyEnabled() ? MF_CHECKED : MF_UNCHECKED));
}

void Tfrm_temp::PopupMenuCommand(UINT commandId) {
    switch (commandId) {
    case kItemOpen:
        if (OnOpenSettings)
            OnOpenSettings();
        break;
    case kItemEnableHotKey:
        EnableHotKeyClick();
        break;
    case kItemHelp:
        N3Click();
        break;
    case kItemExit:
        Close();
        break;
    default:
        break;
    }
}

LRESULT Tfrm_temp::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == QuitRequestMessage() && message != 0) {
        if (OnQuitRequest)
            OnQuitRequest();
        else
            EndProgram();
        return 0;
    }
    return TForm::HandleMessage(message, wParam, lParam);
}

void Tfrm_temp::EndProgram() {
    ending_ = true;
    RxTrayIcon.SetActive(false);
    Close();
}

bool Tfrm_temp::CloseQuery() {
    return ending_ || !OnExitQuery || OnExitQuery();
}

void Tfrm_temp::EnableHotKeyClick() {
    options_.SetHotKeyEnabled(!options_.HotKeyEnabled());
    ShowHotKeyEnabled();
}

// The help window is modal, but the tray menu stays usable meanwhile: a second "도움말.." brings
// the open one to the front.
void Tfrm_temp::N3Click() {
    if (openHelp_) {
        openHelp_->BringToFront();
        return;
    }
    Tfrm_info info(Handle(), HomePage, OnOpenWebPage);
    openHelp_ = &info;
    struct TForget {
        Tfrm_info*& open;
        ~TForget() { open = nullptr; }
    } forget{openHelp_};
    info.ShowModal();
}

// The other start step, the settings window's, is a timer of its own: it runs while the notice
// of the first start is still open.
void Tfrm_temp::StartTimerTimer() {
    StartTimer.SetEnabled(false);
    FirstRunCheck();
}

// A mark that cannot be written throws before the notice is made: a notice that could not be
// marked as seen would come back at every start.
void Tfrm_temp::FirstRunCheck() {
    std::unique_ptr<Tfrm_HotInfo> notice;
    {
        // Shown however the check ends, an error included: the step has run.
        struct TMarkStepRun {
            HWND window;
            ~TMarkStepRun() {
                SetPropW(window, kStartStepProperty, reinterpret_cast<HANDLE>(UINT_PTR{1}));
            }
        } mark{Handle()};
        if (ClaimFirstRunNotice(OptionsFilePath()))
            notice = std::make_unique<Tfrm_HotInfo>(Handle());
    }
    if (notice)
        notice->ShowModal();
}

} // namespace glimra
