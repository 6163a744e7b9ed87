#include "shell/win/FrmTemp.h"

#include "settings/DataDirectory.h"
#include "settings/FirstRunNotice.h"
#include "settings/win/Pictures.h"
#include "shell/win/FrmHotInfo.h"

namespace glimra {

namespace {

enum TTrayMenuItem : UINT {
    kItemOpen = 101,   // N1
    kItemEnableHotKey, // EnableHotKey
    kItemHelp,         // N3
    kItemExit,         // X1
};

} // namespace

Tfrm_temp::Tfrm_temp(HWND applicationWindow)
    : icon_(LoadProgramIcon(GetSystemMetrics(SM_CXSMICON))), PopupMenu(CreatePopupMenuItems()),
      RxTrayIcon(icon_.get(), "나를 지켜주는 \"Glimra\""),
      StartTimer(*this, 1, [this] { StartTimerTimer(); }) {
    TCreateParams params;
    params.className = L"Tfrm_temp";
    params.caption = "frm_temp";
    params.style = WS_CAPTION | WS_SYSMENU;
    params.owner = applicationWindow;
    Create(params);

    RxTrayIcon.SetPopupMenu(PopupMenu.get());
    RxTrayIcon.OnMenuCommand = [this](UINT id) { PopupMenuCommand(id); };
    RxTrayIcon.SetActive(true);
    StartTimer.SetEnabled(true);
}

Tfrm_temp::~Tfrm_temp() {
    RxTrayIcon.SetActive(false);
}

TMenuHolder Tfrm_temp::CreatePopupMenuItems() {
    TMenuHolder menu(CreatePopupMenu());
    HMENU m = menu.get();
    AppendMenuW(m, MF_STRING, kItemOpen, L"Glimra 열기(&O)..");
    AppendMenuW(m, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(m, MF_STRING | MF_CHECKED, kItemEnableHotKey, L"단축키 동작");
    AppendMenuW(m, MF_STRING, kItemHelp, L"도움말..");
    AppendMenuW(m, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(m, MF_STRING, kItemExit, L"프로그램 종료(&X)");
    SetMenuDefaultItem(m, kItemOpen, FALSE);
    return menu;
}

bool Tfrm_temp::HotKeyEnabled() const {
    return (GetMenuState(PopupMenu.get(), kItemEnableHotKey, MF_BYCOMMAND) & MF_CHECKED) != 0;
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

void Tfrm_temp::EnableHotKeyClick() {
    CheckMenuItem(PopupMenu.get(), kItemEnableHotKey,
                  MF_BYCOMMAND | (HotKeyEnabled() ? MF_UNCHECKED : MF_CHECKED));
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
    if (OnStartStep)
        OnStartStep();
    FirstRunCheck();
}

// A mark that cannot be written throws before the notice is made: a notice that could not be
// marked as seen would come back at every start.
void Tfrm_temp::FirstRunCheck() {
    if (!ClaimFirstRunNotice(OptionsFilePath()))
        return;
    Tfrm_HotInfo notice(Handle());
    notice.ShowModal();
}

} // namespace glimra
