// The settings window's pages: every control in its place (96-DPI pixels, relative to its page
// or group), bound to the options model.
#include "common/win/WideText.h"
#include "engine/KeyTable.h"
#include "settings/win/FrmMain.h"
#include "settings/win/Pictures.h"

namespace glimra {

namespace {

enum TControlId : int {
    kPageControl = 100,
    kBottomLabel = 1000,
    kLabel29,
    kBntExit,
    kGroupBox1,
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
    kGroupBox4,
    kCheckAuto,
    kGroupBox3,
    kTipLabel,
    kTipPicture,
    kTipLine1,
    kTipLine2,
    kTipLine3,
    kAboutIcon,
    kLblTitle,
    kAboutText, // and the lines after it
};

constexpr COLORREF kDarkBlue = RGB(0, 0, 128);
constexpr int kListCaptionWidth = 240;

const char* const kMessengers[] = {" MSN 메신저",  " Nate On 메신저", " 버디버디 메신저",
                                   " 다음 메신저", " 타키 메신저",    " Skype 메신저"};
const char* const kPlayers[] = {" 곰플레이어", " 윈도우 미디어 플레이어", " KMPlayer",
                                "afreeca 플레이어"};
constexpr int kMessengerImages[] = {kImageMsn,  kImageNateOn, kImageBuddyBuddy,
                                    kImageDaum, kImageTaki,   kImageSkype};
constexpr int kPlayerImages[] = {kImageGomPlayer, kImageMediaPlayer, kImageKmPlayer, kImageAfreeca};

} // namespace

void Tfrm_main::CreateControls() {
    CreateImages();
    PageControl1 = &Add<TTabControl>(kPageControl, TRect96{5, 5, 379, 683}, 20);
    CreateOptionsPage(PageControl1->AddPage("Glimra 설정").Host());
    CreateChatPage(PageControl1->AddPage("Glimra 채팅").Host());
    CreateEnvironmentPage(PageControl1->AddPage("환경설정").Host());
    CreateAboutPage(PageControl1->AddPage("만든곳").Host());
    PageControl1->SetActivePage(0);

    Add<TLabel>(kBottomLabel, TRect96{7, 695}, "엽기, 깜찍 아이디어 프로그램 무한 제공!!");
    auto& label29 = Add<TLinkLabel>(kLabel29, TRect96{7, 711}, links_.homePage.caption);
    label29.OnClick = [this] { links_.openPage(links_.homePage.address); };
    auto& exit = Add<TButton>(kBntExit, TRect96{298, 696, 82, 22}, "닫기");
    exit.OnClick = [this] { Close(); };
}

// The window's images at its DPI: the lists' small images and the option icons.
void Tfrm_main::CreateImages() {
    ImageList1.reset(CreateSettingsImageList(Dpi()));
    smallIcons_.clear();
    for (TSmallIcon icon : {TSmallIcon::Internet, TSmallIcon::Speaker, TSmallIcon::Glimra})
        smallIcons_.emplace_back(CreateSmallIcon(icon, Dpi()));
    programIcon_.reset(LoadProgramIcon(Scale(32)));
}

TCheckBox& Tfrm_main::AddOptionBox(TWindow& host, int id, const TRect96& place,
                                   const std::string& text, TCheckBoxId box) {
    auto& check = host.Add<TCheckBox>(id, place, text);
    check.OnClick = [this, &check, box] { options_.SetChecked(box, check.Checked()); };
    optionBoxes_.emplace_back(&check, box);
    return check;
}

void Tfrm_main::CreateOptionsPage(TWindow& page) {
    CreateTargetGroup(page);
    CreateShowHideGroup(page);
}

void Tfrm_main::CreateTargetGroup(TWindow& page) {
    const TRect96 group{7, 6, 357, 444};
    page.Add<TGroupBox>(kGroupBox1, group, "감추기 대상 선택");

    AddOptionBox(page, kCheckMessenger, Inside(group, 13, 20), "메신저 채팅창 감추기 -",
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

    AddOptionBox(page, kCheckPlayer, Inside(group, 13, 127), "동영상 플레이어 감추기",
                 TCheckBoxId::Check_Player);
    page.Add<TPicture>(kListView2, Inside(group, 31, 146, 298, 46),
                       [this](HDC dc, const RECT& r, int dpi) {
                           PaintKnownPrograms(dc, r, dpi, kPlayers, kPlayerImages);
                       });

    // These three captions start with blanks that their icons fill.
    Check_explorer =
        &AddOptionBox(page, kCheckExplorer, Inside(group, 13, 199),
                      "      인터넷 익스플로어 모든창 감추기", TCheckBoxId::Check_explorer);
    Check_sound = &AddOptionBox(page, kCheckSound, Inside(group, 13, 221),
                                "      사운드 볼륨 음소거 시키기", TCheckBoxId::Check_sound);
    Check_glimra = &AddOptionBox(page, kCheckGlimra, Inside(group, 13, 244),
                                 "      Glimra 프로그램 감추기", TCheckBoxId::Check_glimra);
    ShowOptionIcons();

    AddOptionBox(page, kCheckExename, Inside(group, 13, 267), "지정 프로그램 감추기",
                 TCheckBoxId::Check_exename);
    ProgramListView = &page.Add<TListView>(kProgramListView, Inside(group, 31, 288, 270, 57));
    bntAdd = &page.Add<TButton>(kBntAdd, Inside(group, 305, 288, 36, 18), "추가");
    bntDelete = &page.Add<TButton>(kBntDelete, Inside(group, 305, 310, 36, 18), "삭제");
    bntAdd->OnClick = [this] { bntAddClick(); };
    bntDelete->OnClick = [this] { bntDeleteClick(); };

    AddOptionBox(page, kCheckTitle, Inside(group, 13, 351),
                 "아래 문자가 포함된 윈도우 타이틀을 감추기 -", TCheckBoxId::Check_title);
    page.Add<TLinkLabel>(kLblInfo, Inside(group, 286, 352), "설명보기").OnClick = [this] {
        lbl_infoClick();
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

void Tfrm_main::CreateShowHideGroup(TWindow& page) {
    const TRect96 group{7, 458, 357, 187};
    page.Add<TGroupBox>(kGroupBox2, group, "보이기 / 감추기 설정");

    page.Add<TPicture>(
        kHotKeyIcon, Inside(group, 12, 21, 16, 16),
        [](HDC dc, const RECT& r, int dpi) { PaintSmallIcon(TSmallIcon::Key, dc, r, dpi); });
    page.Add<TLabel>(kHotKeyLabel, Inside(group, 35, 23), "단축키 :");
    AddOptionBox(page, kChkCtrl1, Inside(group, 89, 21), "Ctrl + ", TCheckBoxId::chkCtrl1);
    cboHotkey1 = &page.Add<TComboBox>(kCboHotkey1, Inside(group, 143, 19, 101, 20));
    for (const TKeyItem& key : KeyItems())
        cboHotkey1->AddItem(key.name);
    cboHotkey1->OnChange = [this] { options_.SelectHotKeyItem(cboHotkey1->ItemIndex()); };
    page.Add<TLabel>(kHotKeyTail, Inside(group, 248, 23), "로 설정");

    page.Add<TLabel>(kMouseLabel, Inside(group, 35, 43), "마우스 :");
    AddOptionBox(page, kCheckMouse, Inside(group, 89, 42), "마우스 좌표(0,0) 감지 ",
                 TCheckBoxId::CheckMouse);
    page.Add<TLinkLabel>(kLblInfo2, Inside(group, 232, 43), "설명보기").OnClick = [this] {
        lbl_info2Click();
    };
    page.Add<TLinkLabel>(kLabel4, Inside(group, 286, 43), "동영상보기").OnClick = [this] {
        links_.openPage(links_.videoGuidePage);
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
    // The timer lets the click that took the focus away finish first.
    Edit1->OnExit = [this] { WebAddressCheckTimer.SetEnabled(true); };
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

// The chat's own controls come with the chat; the page already has its group.
void Tfrm_main::CreateChatPage(TWindow& page) {
    page.Add<TGroupBox>(kGroupBox4, TRect96{7, 6, 357, 640}, "미니 채팅");
}

void Tfrm_main::CreateEnvironmentPage(TWindow& page) {
    CheckAuto = &AddOptionBox(page, kCheckAuto, TRect96{11, 10}, "윈도우 시작시 자동 실행(&A)",
                              TCheckBoxId::CheckAuto);
    const TRect96 group{7, 40, 357, 168};
    page.Add<TGroupBox>(kGroupBox3, group, "Glimra 팁!");
    page.Add<TLabel>(kTipLabel, Inside(group, 14, 24), "Glimra 시작시 트레이 아이콘에서 감추기..");
    page.Add<TPicture>(kTipPicture, Inside(group, 14, 46, 271, 38), &PaintTrayArea);
    page.Add<TLabel>(kTipLine1, Inside(group, 14, 98),
                     "C:\\Program Files\\Glimra\\Config.ini  를 메모장으로");
    page.Add<TLabel>(kTipLine2, Inside(group, 14, 116),
                     "열어서 TrayAutoHideN 값을 0 에서 1 로 바꾸어 주면");
    page.Add<TLabel>(kTipLine3, Inside(group, 14, 134), "Glimra 시작시, 아이콘이 뜨지 않습니다.");
}

void Tfrm_main::CreateAboutPage(TWindow& page) {
    page.Add<TPicture>(kAboutIcon, TRect96{16, 16, 32, 32}, [this](HDC dc, const RECT& r, int) {
        PaintIcon(programIcon_.get(), dc, r);
    });
    auto& title = page.Add<TLabel>(kLblTitle, TRect96{60, 18}, "Glimra v" + versionText_);
    title.SetFontStyle(TFontStyle::kBold);
    title.SetTextColor(kDarkBlue);

    struct TLine {
        int top;
        const char* text;
    };
    static const TLine lines[] = {
        {38, "만든곳 : Glimra 개발팀"},
        {54, "Copyright (C) 2006-2026 Glimra. All rights reserved."},
        {96, "글림라 [Glimra] :"},
        {112, "  1. (명) 번쩍이는 빛. 잠깐 비추고 사라지는 것."},
        {128, "  2. (명) 눈 깜짝할 사이에 화면을 정리해 주는 프로그램."},
        {170, "이 프로그램은 곤란한 상황(?) 을 슬기롭게(?) 대처하기"},
        {186, "위해 탄생된 프로그램 입니다."},
        {222, "물론, 이 프로그램은 완전 무료이며 혹시나 발생될지 모르는"},
        {238, "(예 : 상사에게 걸렸을시 -_-..) 불상사에 대해 제작사는"},
        {254, "전혀!! 책임을 지지 않습니다.  ^^"},
        {296, "엽기, 깜찍 아이디어 프로그램 무한 제공!!"},
    };
    int id = kAboutText;
    for (const TLine& line : lines)
        page.Add<TLabel>(id++, TRect96{16, line.top}, line.text);
    page.Add<TLinkLabel>(id, TRect96{16, 314}, links_.homePage.caption).OnClick = [this] {
        links_.openPage(links_.homePage.address);
    };
}

// The known programs in two columns on white, row by row, each with its small image: drawn, so
// that every DPI shows the same rows.
void Tfrm_main::PaintKnownPrograms(HDC dc, const RECT& bounds, int dpi,
                                   std::span<const char* const> names,
                                   std::span<const int> images) {
    FillRect(dc, &bounds, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    const int rowHeight = ScaleForDpi(19, dpi);
    const int icon = ScaleForDpi(kSmallIconSize, dpi);
    const int columnWidth = (bounds.right - bounds.left - ScaleForDpi(4, dpi)) / 2;
    HGDIOBJ oldFont = SelectObject(dc, Font(TFontStyle::kNormal));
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

// After a load: every control shows the model. Nothing the controls fire meanwhile goes back.
void Tfrm_main::ShowOptions() {
    showingOptions_ = true;
    const TEngineOptions& engine = options_.Engine();
    for (auto& [check, box] : optionBoxes_)
        check->SetChecked(options_.Checked(box));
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

void Tfrm_main::ShowEnabling() {
    if (!RadioChatOnly)
        return; // still building the window
    RadioChatOnly->SetEnabled(options_.ChatRadiosEnabled());
    RadioChatWindow->SetEnabled(options_.ChatRadiosEnabled());
    bntAdd->SetEnabled(options_.ProgramListButtonsEnabled());
    bntDelete->SetEnabled(options_.ProgramListButtonsEnabled());
}

// The icons sit in the blanks at the start of the captions, at left 32 of the group.
void Tfrm_main::ShowOptionIcons() {
    constexpr int offset = 32 - 13;
    Check_explorer->SetLeadingIcon(smallIcons_[0].get(), offset);
    Check_sound->SetLeadingIcon(smallIcons_[1].get(), offset);
    Check_glimra->SetLeadingIcon(smallIcons_[2].get(), offset);
}

void Tfrm_main::TakeRadioButtons() {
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

void Tfrm_main::DpiChanged() {
    CreateImages();
    for (TListView* list : {ProgramListView, TitleList})
        list->SetSmallImages(ImageList1.get());
    ShowOptionIcons();
    InvalidateRect(Handle(), nullptr, TRUE);
}

} // namespace glimra
