// Every control in its place (96-DPI pixels, relative to the page or its group), bound to the
// options model.
#include "settings/win/OptionsPage.h"

#include <optional>

#include "settings/WebLinks.h"
#include "common/win/WideText.h"
#include "engine/KeyTable.h"
#include "common/Errors.h"
#include "platform/Application.h"
#include "platform/OwnWindows.h"
#include "settings/DataDirectory.h"
#include "settings/ListFile.h"
#include "settings/OptionsStore.h"
#include "settings/RunningPrograms.h"
#include "settings/UserLists.h"
#include "settings/win/FrmInfoPictures.h"
#include "settings/win/FrmProgramPick.h"
#include "settings/win/FrmTitleAdd.h"
#include "settings/win/Pictures.h"
#include "settings/win/SaveFailure.h"

namespace glimra {

namespace {

enum TControlId : int {
    kGroupBox1 = 1003,
    kCheckMessenger,
    kRadioChatOnly,
    kRadioChatWindow,
    kListView1,
    kCheckPlayer,
    kListView2,
    kCheckExplorer,
    kCheckSound,
    kCheckGlimra,
    kCheckExename,
    kProgramListView,
    kBntAdd,
    kBntDelete,
    kCheckTitle,
    kLblInfo,
    kTitleList,
    kBntTitleAdd,
    kBntTitleDel,
    kGroupBox2,
    kHotKeyIcon,
    kHotKeyLabel,
    kChkCtrl1,
    kCboHotkey1,
    kHotKeyTail,
    kMouseLabel,
    kCheckMouse,
    kLblInfo2,
    kLabel4,
    kShowLabel,
    kShowStateRadio1,
    kShowStateRadio2,
    kHideLabel,
    kHidePanel,
    kHideRadio1,
    kHideRadio2,
    kHideRadio3,
    kEdit1,
    kEdit2,
    kBntFind,
    kChkAlt1,
    kChkShift1,
};

constexpr int kListCaptionWidth = 240;

const char* const kMessengers[] = {" MSN 메신저",  " Nate On 메신저", " 버디버디 메신저",
                                   " 다음 메신저", " 타키 메신저",    " Skype 메신저"};
const char* const kPlayers[] = {" 곰플레이어", " 윈도우 미디어 플레이어", " KMPlayer",
                                "afreeca 플레이어"};
constexpr int kMessengerImages[] = {kImageMsn,  kImageNateOn, kImageBuddyBuddy,
                                    kImageDaum, kImageTaki,   kImageSkype};
constexpr int kPlayerImages[] = {kImageGomPlayer, kImageMediaPlayer, kImageKmPlayer, kImageAfreeca};

} // namespace

TOptionsPage::TOptionsPage(TApplication& application, TOptionsModel& options,
                           std::string videoGuidePage, TOpenWebPage openPage)
    : application_(application), options_(options), videoGuidePage_(std::move(videoGuidePage)),
      openPage_(std::move(openPage)) {}

void TOptionsPage::Create(TWindow& host) {
    host_ = &host;
    // The timer lets the click that took the focus away from the address finish first.
    WebAddressCheckTimer =
        std::make_unique<TTimer>(host, 1, [this] { WebAddressCheckTimerTimer(); });
    CreateImages();
    CreateTargetGroup(host);
    CreateShowHideGroup(host);
}

// The window that message boxes and dialogs of this page belong to.
HWND TOptionsPage::Window() const {
    return GetAncestor(host_->Handle(), GA_ROOT);
}

// The page's images at the window's DPI: the lists' small images and the option icons.
void TOptionsPage::CreateImages() {
    ImageList1.reset(CreateSettingsImageList(host_->Dpi()));
    smallIcons_.clear();
    for (TSmallIcon icon : {TSmallIcon::Internet, TSmallIcon::Speaker, TSmallIcon::Glimra})
        smallIcons_.emplace_back(CreateSmallIcon(icon, host_->Dpi()));
}

void TOptionsPage::CreateTargetGroup(TWindow& page) {
    const TRect96 group{7, 6, 357, 444};
    page.Add<TGroupBox>(kGroupBox1, group, "감추기 대상 선택");

    boxes_.Add(page, kCheckMessenger, Inside(group, 13, 20), "메신저 채팅창 감추기 -",
               TCheckBoxId::Check_Messenger);
    RadioChatOnly =
        &page.Add<TRadioButton>(kRadioChatOnly, Inside(group, 166, 20), "채팅창 감추기", true);
    RadioChatWindow = &page.Add<TRadioButton>(kRadioChatWindow, Inside(group, 166, 36),
                                              "채팅창 + 메인창 감추기", false);
    RadioChatOnly->SetChecked(true);
    for (TRadioButton* radio : {RadioChatOnly, RadioChatWindow})
        radio->OnClick = [this] { TakeRadioButtons(); };

    // The catalogue's messengers and players, for the eye only.
    page.Add<TPicture>(kListView1, Inside(group, 31, 56, 298, 63),
                       [this](HDC dc, const RECT& r, int dpi) {
                           PaintKnownPrograms(dc, r, dpi, kMessengers, kMessengerImages);
                       });

    boxes_.Add(page, kCheckPlayer, Inside(group, 13, 127), "동영상 플레이어 감추기",
               TCheckBoxId::Check_Player);
    page.Add<TPicture>(kListView2, Inside(group, 31, 146, 298, 46),
                       [this](HDC dc, const RECT& r, int dpi) {
                           PaintKnownPrograms(dc, r, dpi, kPlayers, kPlayerImages);
                       });

    // These three captions start with blanks that their icons fill.
    Check_explorer =
        &boxes_.Add(page, kCheckExplorer, Inside(group, 13, 199),
                    "      인터넷 익스플로어 모든창 감추기", TCheckBoxId::Check_explorer);
    Check_sound = &boxes_.Add(page, kCheckSound, Inside(group, 13, 221),
                              "      사운드 볼륨 음소거 시키기", TCheckBoxId::Check_sound);
    Check_glimra = &boxes_.Add(page, kCheckGlimra, Inside(group, 13, 244),
                               "      Glimra 프로그램 감추기", TCheckBoxId::Check_glimra);
    ShowOptionIcons();

    boxes_.Add(page, kCheckExename, Inside(group, 13, 267), "지정 프로그램 감추기",
               TCheckBoxId::Check_exename);
    ProgramListView = &page.Add<TListView>(kProgramListView, Inside(group, 31, 288, 270, 57));
    bntAdd = &page.Add<TButton>(kBntAdd, Inside(group, 305, 288, 36, 18), "추가");
    bntDelete = &page.Add<TButton>(kBntDelete, Inside(group, 305, 310, 36, 18), "삭제");
    bntAdd->OnClick = [this] { bntAddClick(); };
    bntDelete->OnClick = [this] { bntDeleteClick(); };

    boxes_.Add(page, kCheckTitle, Inside(group, 13, 351),
               "아래 문자가 포함된 윈도우 타이틀을 감추기 -", TCheckBoxId::Check_title);
    page.Add<TLinkLabel>(kLblInfo, Inside(group, 286, 352), "설명보기").OnClick = [this] {
        ShowWindowTitleHelp(Window());
    };
    TitleList = &page.Add<TListView>(kTitleList, Inside(group, 31, 371, 270, 57));
    page.Add<TButton>(kBntTitleAdd, Inside(group, 305, 371, 36, 18), "추가").OnClick = [this] {
        bnttitleAddClick();
    };
    page.Add<TButton>(kBntTitleDel, Inside(group, 305, 393, 36, 18), "삭제").OnClick = [this] {
        bntTitleDelClick();
    };

    ProgramListView->AddColumn("실행 파일명", kListCaptionWidth);
    TitleList->AddColumn("타이틀 이름", kListCaptionWidth);
    for (TListView* list : {ProgramListView, TitleList})
        list->SetSmallImages(ImageList1.get());
}

void TOptionsPage::CreateShowHideGroup(TWindow& page) {
    const TRect96 group{7, 458, 357, 187};
    page.Add<TGroupBox>(kGroupBox2, group, "보이기 / 감추기 설정");

    page.Add<TPicture>(
        kHotKeyIcon, Inside(group, 12, 21, 16, 16),
        [](HDC dc, const RECT& r, int dpi) { PaintSmallIcon(TSmallIcon::Key, dc, r, dpi); });
    page.Add<TLabel>(kHotKeyLabel, Inside(group, 35, 23), "단축키 :");
    // Alt and Shift sit beside Ctrl, so a key that another program holds alone can still be had.
    boxes_.Add(page, kChkCtrl1, Inside(group, 80, 21), "Ctrl + ", TCheckBoxId::chkCtrl1);
    boxes_.Add(page, kChkAlt1, Inside(group, 134, 21), "Alt + ", TCheckBoxId::chkAlt1);
    boxes_.Add(page, kChkShift1, Inside(group, 186, 21), "Shift + ", TCheckBoxId::chkShift1);
    cboHotkey1 = &page.Add<TComboBox>(kCboHotkey1, Inside(group, 243, 19, 62, 20));
    for (const TKeyItem& key : KeyItems())
        cboHotkey1->AddItem(key.name);
    cboHotkey1->OnChange = [this] { options_.SelectHotKeyItem(cboHotkey1->ItemIndex()); };
    ShowWholeKeyNames();
    page.Add<TLabel>(kHotKeyTail, Inside(group, 309, 23), "로 설정");

    page.Add<TLabel>(kMouseLabel, Inside(group, 35, 43), "마우스 :");
    boxes_.Add(page, kCheckMouse, Inside(group, 80, 42), "마우스 좌표(0,0) 감지 ",
               TCheckBoxId::CheckMouse);
    page.Add<TLinkLabel>(kLblInfo2, Inside(group, 232, 43), "설명보기").OnClick = [this] {
        ShowMouseCornerHelp(Window());
    };
    page.Add<TLinkLabel>(kLabel4, Inside(group, 286, 43), "동영상보기").OnClick = [this] {
        openPage_(videoGuidePage_);
    };

    page.Add<TLabel>(kShowLabel, Inside(group, 10, 65), "창을 보일때 : ")
        .SetFontStyle(TFontStyle::kBold);
    ShowStateRadio1 =
        &page.Add<TRadioButton>(kShowStateRadio1, Inside(group, 23, 82), "바탕화면 보임", true);
    ShowStateRadio2 = &page.Add<TRadioButton>(kShowStateRadio2, Inside(group, 127, 82),
                                              "작업표시줄에 보임", false);
    ShowStateRadio1->SetChecked(true);
    page.Add<TLabel>(kHideLabel, Inside(group, 10, 105), "창을 감출때 : ")
        .SetFontStyle(TFontStyle::kBold);

    // The three buttons and both edits lie on one panel, so the buttons form one group.
    TWindow& panel = page.Add<TPanel>(kHidePanel, Inside(group, 16, 117, 326, 67)).Host();
    HideRadio1 = &panel.Add<TRadioButton>(kHideRadio1, TRect96{7, 5}, "창만 감춤", true);
    HideRadio2 = &panel.Add<TRadioButton>(kHideRadio2, TRect96{7, 23}, "웹사이트 이동", false);
    HideRadio3 = &panel.Add<TRadioButton>(kHideRadio3, TRect96{7, 41}, "프로그램 실행", false);
    HideRadio1->SetChecked(true);
    Edit1 = &panel.Add<TEdit>(kEdit1, TRect96{108, 19, 175, 20});
    Edit2 = &panel.Add<TEdit>(kEdit2, TRect96{108, 39, 175, 20});
    Edit1->OnChange = [this] {
        if (!showingOptions_)
            options_.Engine().HideStateWeb = Edit1->Text();
    };
    Edit1->OnExit = [this] { WebAddressCheckTimer->SetEnabled(true); };
    Edit2->OnChange = [this] {
        if (!showingOptions_)
            options_.Engine().HideStateProgram = Edit2->Text();
    };
    for (TRadioButton* radio :
         {ShowStateRadio1, ShowStateRadio2, HideRadio1, HideRadio2, HideRadio3})
        radio->OnClick = [this] { TakeRadioButtons(); };

    page.Add<TButton>(kBntFind, Inside(group, 305, 156, 36, 18), "찾기").OnClick = [this] {
        bntFindClick();
    };
}

// The known programs in two columns on white, row by row, each with its small image: drawn, so
// that every DPI shows the same rows.
void TOptionsPage::PaintKnownPrograms(HDC dc, const RECT& bounds, int dpi,
                                      std::span<const char* const> names,
                                      std::span<const int> images) {
    FillRect(dc, &bounds, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    const int rowHeight = ScaleForDpi(19, dpi);
    const int icon = ScaleForDpi(kSmallIconSize, dpi);
    const int columnWidth = (bounds.right - bounds.left - ScaleForDpi(4, dpi)) / 2;
    HGDIOBJ oldFont = SelectObject(dc, host_->Font(TFontStyle::kNormal));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    for (size_t i = 0; i < names.size(); ++i) {
        const int left = bounds.left + ScaleForDpi(4, dpi) + static_cast<int>(i % 2) * columnWidth;
        const int top = bounds.top + ScaleForDpi(2, dpi) + static_cast<int>(i / 2) * rowHeight;
        ImageList_DrawEx(ImageList1.get(), images[i], dc, left, top + (rowHeight - icon) / 2, icon,
                         icon, CLR_NONE, CLR_NONE, ILD_TRANSPARENT);
        RECT text{left + icon + ScaleForDpi(2, dpi), top, left + columnWidth, top + rowHeight};
        const std::wstring name = Utf8ToWide(names[i]);
        DrawTextW(dc, name.c_str(), static_cast<int>(name.size()), &text,
                  DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    }
    SelectObject(dc, oldFont);
}

// ---- controls ↔ options model ------------------------------------------------------------------

void TOptionsPage::ShowOptions() {
    showingOptions_ = true;
    const TEngineOptions& engine = options_.Engine();
    boxes_.Show();
    RadioChatOnly->SetChecked(!engine.RadioChatWindow);
    RadioChatWindow->SetChecked(engine.RadioChatWindow);
    ShowStateRadio1->SetChecked(!engine.ShowStateRadio2);
    ShowStateRadio2->SetChecked(engine.ShowStateRadio2);
    HideRadio1->SetChecked(engine.HideState == THideState::kHideOnly);
    HideRadio2->SetChecked(engine.HideState == THideState::kOpenWebPage);
    HideRadio3->SetChecked(engine.HideState == THideState::kStartProgram);
    cboHotkey1->SetItemIndex(engine.cboHotkey1);
    Edit1->SetText(engine.HideStateWeb);
    Edit2->SetText(engine.HideStateProgram);
    ShowLists();
    ShowEnabling();
    showingOptions_ = false;
}

void TOptionsPage::ShowEnabling() {
    if (!bntDelete)
        return; // still building the page
    RadioChatOnly->SetEnabled(options_.ChatRadiosEnabled());
    RadioChatWindow->SetEnabled(options_.ChatRadiosEnabled());
    bntAdd->SetEnabled(options_.ProgramListButtonsEnabled());
    bntDelete->SetEnabled(options_.ProgramListButtonsEnabled());
}

// The icons sit in the blanks at the start of the captions, at left 32 of the group.
void TOptionsPage::ShowOptionIcons() {
    constexpr int offset = 32 - 13;
    Check_explorer->SetLeadingIcon(smallIcons_[0].get(), offset);
    Check_sound->SetLeadingIcon(smallIcons_[1].get(), offset);
    Check_glimra->SetLeadingIcon(smallIcons_[2].get(), offset);
}

void TOptionsPage::TakeRadioButtons() {
    TEngineOptions& engine = options_.Engine();
    engine.RadioChatWindow = RadioChatWindow->Checked();
    engine.ShowStateRadio2 = ShowStateRadio2->Checked();
    if (HideRadio2->Checked())
        engine.HideState = THideState::kOpenWebPage;
    else if (HideRadio3->Checked())
        engine.HideState = THideState::kStartProgram;
    else
        engine.HideState = THideState::kHideOnly;
}

// The box is narrow beside the three modifiers; its open list shows every name whole.
void TOptionsPage::ShowWholeKeyNames() {
    SendMessageW(cboHotkey1->Handle(), CB_SETDROPPEDWIDTH, host_->Scale(101), 0);
}

void TOptionsPage::DpiChanged() {
    ShowWholeKeyNames();
    CreateImages();
    for (TListView* list : {ProgramListView, TitleList})
        list->SetSmallImages(ImageList1.get());
    ShowOptionIcons();
}

// ---- the user lists ----------------------------------------------------------------------------

void TOptionsPage::ShowLists() {
    ShowList(*ProgramListView, options_.Engine().ProgramList, kProgramListImageIndex);
    ShowList(*TitleList, options_.Engine().TitleList, kTitleListImageIndex);
}

void TOptionsPage::ShowList(TListView& list, const std::vector<std::string>& items,
                            int imageIndex) {
    list.Clear();
    for (const std::string& item : items)
        list.AddItem(item, imageIndex);
}

// Adds programs by their executables' names, picked from those on the screen or through the
// open-file dialog; a name the list holds already is not added again. The file follows at once.
// A file that cannot be written is told as a close tells it; the programs stay in the list, and
// the next close saves them with the rest.
void TOptionsPage::bntAddClick() {
    // Added once the picker is gone, so that a failed save is told over this window.
    AddPrograms(ShowProgramPickDialog(Window(), options_.Engine().ProgramList, [this](HWND owner) {
        OpenDialog.InitialDir = "c:\\";
        OpenDialog.FilterDescription = "작업 파일 (*.exe)";
        OpenDialog.FilterPattern = "*.exe";
        return OpenDialog.Execute(owner);
    }));
}

void TOptionsPage::AddPrograms(const std::vector<std::string>& names) {
    const std::vector<std::string> added =
        AddChosenPrograms(options_.Engine().ProgramList, names, kMaxListItems);
    if (added.empty())
        return;
    for (const std::string& name : added)
        ProgramListView->AddItem(name, kProgramListImageIndex);
    try {
        SaveProgramList(options_, ProgramListFilePath());
    } catch (const TFileError& error) {
        UserMessage(Window(),
                    SaveFailureText(error, ProgramListFilePath(),
                                    "추가한 프로그램은 목록에 남아 있으며, 창을 닫을 때 다시 "
                                    "저장합니다."),
                    "알림말", MB_OK | MB_ICONWARNING);
    }
}

void TOptionsPage::bntDeleteClick() {
    DeleteFirstSelectedOf(*ProgramListView, options_.Engine().ProgramList);
}

void TOptionsPage::bnttitleAddClick() {
    ShowTitleAddDialog(Window(), [this](const std::string& word) { AddTitleWord(word); });
}

void TOptionsPage::AddTitleWord(const std::string& word) {
    options_.Engine().TitleList.push_back(word);
    TitleList->AddItem(word, kTitleListImageIndex);
}

void TOptionsPage::bntTitleDelClick() {
    DeleteFirstSelectedOf(*TitleList, options_.Engine().TitleList);
}

// Only the first selected item goes; the file catches up at the next close. The list loses just
// that row, so the other selected rows stay selected and the list stays where it was scrolled.
void TOptionsPage::DeleteFirstSelectedOf(TListView& list, std::vector<std::string>& items) {
    const std::optional<size_t> deleted = DeleteFirstSelected(items, list.SelectedIndexes());
    if (!deleted) {
        UserMessage(Window(), "먼저, 리스트에서 삭제할 항목을 선택하셔야 합니다.", "알림말",
                    MB_OK | MB_ICONWARNING);
        return;
    }
    list.DeleteItem(static_cast<int>(*deleted));
}

// Picks the program that a hide starts. The dialog keeps this title for the program list's add.
void TOptionsPage::bntFindClick() {
    OpenDialog.InitialDir = "c:\\";
    OpenDialog.Title = "실행할 파일명, 파일들, 아무거나 선택해주세요";
    OpenDialog.FilterDescription = "작업 파일 (*.*)";
    OpenDialog.FilterPattern = "*.*";
    const std::optional<std::string> chosen = OpenDialog.Execute(Window());
    if (chosen && !chosen->empty())
        Edit2->SetText(*chosen);
}

// ---- the web address ---------------------------------------------------------------------------

void TOptionsPage::WebAddressCheckTimerTimer() {
    WebAddressCheckTimer->SetEnabled(false);
    const HWND window = Window();
    if (IsWindowVisible(window) && GetForegroundWindow() == window)
        CheckWebAddress();
}

// Told once for each refused address, and never in the way of typing: after the focus has left
// the edit for another control of this window, or at the user's close, which goes on after it.
void TOptionsPage::CheckWebAddress() {
    const std::string typed = Edit1->Text();
    const std::optional<std::string> message = RefusedWebAddressMessage(typed);
    if (!message || typed == toldWebAddress_)
        return;
    toldWebAddress_ = typed;
    UserMessage(Window(), *message, application_.Title(), MB_OK | MB_ICONWARNING);
}

} // namespace glimra
