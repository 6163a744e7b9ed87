#include "settings/win/FrmMain.h"

#include "common/Errors.h"
#include "platform/Application.h"
#include "platform/ErrorGuard.h"
#include "platform/OwnWindows.h"
#include "settings/DataDirectory.h"
#include "settings/OptionsStore.h"
#include "settings/win/SaveFailure.h"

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

// Every way of showing a window ends in a move that shows it, which is seen before the window
// appears: a show from the tray, another program's ShowWindow (a maximized show sends no
// WM_SHOWWINDOW) or SetWindowPos with SWP_SHOWWINDOW (which never does).
LRESULT Tfrm_main::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if ((message == WM_SHOWWINDOW && wParam) ||
        (message == WM_WINDOWPOSCHANGING &&
         (reinterpret_cast<const WINDOWPOS*>(lParam)->flags & SWP_SHOWWINDOW)))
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

// The hide goes on whatever becomes of the save: its windows are down already, and the user
// hears of a failure once they are back. The error policy notes it as well.
void Tfrm_main::SaveOnHiding() {
    RunGuarded(
        [this] {
            try {
                SaveOptions();
            } catch (const TFileError& error) {
                UserMessage(Handle(),
                            SaveFailureText(error, OptionsFilePath(),
                                            "창을 감출 때 바뀐 설정이 저장되지 않았습니다."),
                            "알림말", MB_OK | MB_ICONWARNING);
                throw;
            }
        },
        [] { return std::string("Tfrm_main save on hiding"); });
}

void Tfrm_main::SaveQuietly() {
    RunGuarded([this] { SaveOptions(); }, [] { return std::string("Tfrm_main save on quitting"); });
}

// A window shown before by other means may lack its controls still: it gets them now.
void Tfrm_main::OpenFromTray() {
    BuildControls();
    BringToFront();
}

// The user's own close: a save that fails keeps the window open, and says so once, with the
// choice to close without saving.
bool Tfrm_main::CloseQuery() {
    return SavedOrLeftUnsaved("저장하지 않고 창을 닫을까요?\r\n(아니요를 누르면 창이 열린 채로 "
                              "남습니다.)");
}

// The tray's exit, as the user's close: a save that fails keeps the program running unless the
// user lets it end without saving.
bool Tfrm_main::ExitQuery() {
    return SavedOrLeftUnsaved("저장하지 않고 프로그램을 끝낼까요?\r\n(아니요를 누르면 "
                              "프로그램이 계속 실행됩니다.)");
}

bool Tfrm_main::SavedOrLeftUnsaved(const std::string& question) {
    for (const auto& page : BuiltPages())
        page->UserClosing();
    try {
        SaveOptions();
        return true;
    } catch (const TFileError& error) {
        return AskWithoutSaving(error, question);
    }
}

// Nobody may be asked anything while the session ends; a failed save is dropped by the error
// policy and the end allowed (see TForm).
bool Tfrm_main::EndSessionQuery() {
    SaveOptions();
    return true;
}

bool Tfrm_main::AskWithoutSaving(const TFileError& error, const std::string& question) {
    // The options file or one of the two list files, whichever failed.
    const std::string text = SaveFailureText(error, OptionsFilePath(), question);
    return UserMessage(Handle(), text, "알림말", MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) ==
           IDYES;
}

// The pages remake their images; the window paints them anew.
void Tfrm_main::DpiChanged() {
    for (const auto& page : BuiltPages())
        page->DpiChanged();
    InvalidateRect(Handle(), nullptr, TRUE);
}

} // namespace glimra
