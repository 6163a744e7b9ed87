#include "shell/win/FrmTemp.h"

#include "shell/win/OstrelResources.h"

namespace glimra {

namespace {

enum TTrayMenuItem : UINT {
    kItemOpen = 101,   // N1
    kItemEnableHotKey, // EnableHotKey
    kItemHelp,         // N3
    kItemExit,         // X1
};

HICON LoadProgramIcon(int size) {
    return static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_MAINICON),
                                         IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
}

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

void Tfrm_temp::StartTimerTimer() {
    StartTimer.SetEnabled(false);
    if (OnStartStep)
        OnStartStep();
}

} // namespace glimra
