#include "settings/win/FrmMain.h"

#include "common/Errors.h"
#include "common/win/WideText.h"
#include "platform/Application.h"
#include "platform/ErrorGuard.h"
#include "platform/SystemError.h"
#include "settings/DataDirectory.h"
#include "settings/OptionsStore.h"

namespace glimra {

namespace {

constexpr int kClientWidth = 391;
constexpr int kClientHeight = 728;

enum TControlId : int {
    kPageControl = 100,
    kBottomLabel = 1000,
    kLabel29,
    kBntExit,
};

// How far the settings start step has come, as a property of this window that any window spy
// shows: 1 once the options are loaded and the trigger key bound (or refused), 2 once the usage
// ping and the post-update notice are settled as well. None before the step has run, or when
// it stopped at an error.
constexpr const wchar_t* kStartStepProperty = L"GlimraStartStep";
enum TStartStepMark : UINT_PTR { kTriggerReady = 1, kStartStepDone = 2 };

} // namespace

Tfrm_main::Tfrm_main(TApplication& application, TOptionsModel& options, TSettingsFrame frame,
                     std::vector<std::unique_ptr<TFormPage>> pages, TSettingsStartStep& startStep)
    : options_(options), frame_(std::move(frame)), startStep_(startStep),
      StartTimer(*this, 1, [this] { StartTimerTimer(); }), pages_(std::move(pages)) {
    TCreateParams params;
    params.className = L"Tfrm_main";
    params.style = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
    params.exStyle = WS_EX_TOPMOST | WS_EX_CONTROLPARENT;
    params.owner = application.Handle();
    Create(params);
    // Its size and place from the start, not only from the tray's first open: whatever shows it
    // first (another program, the system restoring a session) shows the window as designed.
    SetClientSizeCentred(kClientWidth, kClientHeight);
    SetCaption("Glimra v" + frame_.versionText + "   (-_-)/");
    StartTimer.SetEnabled(true);
}

Tfrm_main::~Tfrm_main() {
    RemovePropW(Handle(), kStartStepProperty);
}

// Whatever shows the window first (the tray, another program, the system restoring a session)
// finds it built: the tabs, the pages with what the model holds, the frame's own controls. A
// resident program whose settings are rarely opened holds none of them before that, nor the
// common-controls library they need.
void Tfrm_main::BuildControls() {
    if (PageControl1)
        return;
    PageControl1 = &Add<TTabControl>(kPageControl, TRect96{5, 5, 379, 683}, 20);
    for (const auto& page : pages_) {
        page->Create(PageControl1->AddPage(page->Caption()).Host());
        if (options_.Loaded())
            page->ShowOptions();
    }
    PageControl1->SetActivePage(0);

    Add<TLabel>(kBottomLabel, TRect96{7, 695}, "엽기, 깜찍 아이디어 프로그램 무한 제공!!");
    auto& label29 = Add<TLinkLabel>(kLabel29, TRect96{7, 711}, frame_.homePage.caption);
    label29.OnClick = [this] { frame_.openPage(frame_.homePage.address); };
    auto& exit = Add<TButton>(kBntExit, TRect96{298, 696, 82, 22}, "닫기");
    exit.OnClick = [this] { Close(); };
}

// The pages that exist so far: none before the first show.
const std::vector<std::unique_ptr<TFormPage>>& Tfrm_main::BuiltPages() const {
    static const std::vector<std::unique_ptr<TFormPage>> none;
    return ControlsBuilt() ? pages_ : none;
}

void Tfrm_main::ShowOptions() {
    for (const auto& page : BuiltPages())
        page->ShowOptions();
}

LRESULT Tfrm_main::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SHOWWINDOW && wParam)
        BuildControls();
    return TForm::HandleMessage(message, wParam, lParam);
}

void Tfrm_main::StartTimerTimer() {
    StartTimer.SetEnabled(false);
    startStep_.PrepareTrigger();
    SetPropW(Handle(), kStartStepProperty, reinterpret_cast<HANDLE>(kTriggerReady));
    startStep_.Finish();
    SetPropW(Handle(), kStartStepProperty, reinterpret_cast<HANDLE>(kStartStepDone));
}

// What only a page's controls hold goes into the model first. Before the start step has loaded
// the options, a save writes nothing and goes on (see SaveSettings).
void Tfrm_main::SaveOptions() {
    for (const auto& page : BuiltPages())
        page->Closing();
    SaveSettings(options_, {OptionsFilePath(), ProgramListFilePath(), TitleListFilePath()});
}

// The hide pass takes the window down whatever becomes of the save: a settings window left
// standing on a cleared screen is the one thing the user must not see. A failed save is noted
// by the error policy; the next close tries again.
void Tfrm_main::SaveAndHide() {
    RunGuarded([this] { SaveOptions(); }, [] { return std::string("Tfrm_main save on hiding"); });
    Hide();
}

void Tfrm_main::OpenFromTray() {
    BringToFront();
}

// The user's own close: a save that fails keeps the window open, and says so once, with the
// choice to close without saving.
bool Tfrm_main::CloseQuery() {
    for (const auto& page : BuiltPages())
        page->UserClosing();
    try {
        SaveOptions();
        return true;
    } catch (const TFileError& error) {
        return AskCloseWithoutSaving(error);
    }
}

// Nobody may be asked anything while the session ends; a failed save is dropped by the error
// policy and the end allowed (see TForm).
bool Tfrm_main::EndSessionQuery() {
    SaveOptions();
    return true;
}

bool Tfrm_main::AskCloseWithoutSaving(const TFileError& error) {
    const std::string reason =
        error.SystemError() != 0
            ? SystemErrorText(static_cast<unsigned long>(error.SystemError()))
            : "파일을 읽거나 쓸 수 없습니다. (" + std::string(error.what()) + ")";
    // The options file or one of the two list files, whichever failed.
    const std::string file = error.Path().empty() ? OptionsFilePath() : error.Path();
    const std::string text = "설정을 저장하지 못했습니다.\r\n\r\n파일: " + file +
                             "\r\n이유: " + reason +
                             "\r\n\r\n저장하지 않고 창을 닫을까요?\r\n(아니요를 누르면 창이 "
                             "열린 채로 남습니다.)";
    return MessageBoxW(Handle(), Utf8ToWide(text).c_str(), L"알림말",
                       MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) == IDYES;
}

// The pages remake their images; the window paints them anew.
void Tfrm_main::DpiChanged() {
    for (const auto& page : BuiltPages())
        page->DpiChanged();
    InvalidateRect(Handle(), nullptr, TRUE);
}

} // namespace glimra
