#include "settings/win/FrmMain.h"

#include "common/Errors.h"
#include "common/VersionText.h"
#include "common/win/ExecutablePath.h"
#include "common/win/WideText.h"
#include "platform/Application.h"
#include "platform/ErrorGuard.h"
#include "platform/SystemError.h"
#include "settings/DataDirectory.h"
#include "settings/ListFile.h"
#include "settings/PostUpdateNotice.h"
#include "settings/UserLists.h"
#include "settings/WebLinks.h"
#include "settings/win/FrmInfoPictures.h"
#include "settings/win/FrmTitleAdd.h"
#include "settings/win/UsagePing.h"

namespace glimra {

namespace {
constexpr int kClientWidth = 391;
constexpr int kClientHeight = 728;
// The new-window watcher's check behind its window events: short enough that a chat window
// its messenger shows again (no event under Wine) is down within 100 ms, long enough to cost
// next to nothing while the windows are hidden (under Wine every tick is a round trip to the
// wineserver).
constexpr UINT kNewWindowPeriodMs = 80;
constexpr UINT kMousePeriodMs = 100;
// How often a trigger key that another program holds is asked for again.
constexpr UINT kHotKeyRetryMs = 3000;

// How far the settings start step has come, as a property of this window that any window spy
// shows: 1 once the options are loaded and the trigger key bound (or refused), 2 once the usage
// ping and the post-update notice are settled as well. None before the step has run, or when
// it stopped at an error.
constexpr const wchar_t* kStartStepProperty = L"GlimraStartStep";
enum TStartStepMark : UINT_PTR { kTriggerReady = 1, kStartStepDone = 2 };

} // namespace

Tfrm_main::Tfrm_main(TApplication& application, TTrayHost& trayHost, TSettingsLinks links,
                     TUpdateSettings update)
    : application_(application), trayHost_(trayHost), links_(std::move(links)),
      update_(std::move(update)), StartTimer(*this, 1, [this] { StartTimerTimer(); }),
      NewWinDetectTimer(*this, kNewWindowPeriodMs, [this] { newWindowWatcher_->Tick(); }),
      MouseDetectTimer(*this, kMousePeriodMs, [this] { mouseWatcher_->Tick(); }),
      HotKeyRetryTimer(*this, kHotKeyRetryMs, [this] { hotKeyBinding_->RetryTimerTimer(); }),
      WebAddressCheckTimer(*this, 1, [this] {
          WebAddressCheckTimer.SetEnabled(false);
          if (IsWindowVisible(Handle()) && GetForegroundWindow() == Handle())
              CheckWebAddress();
      }) {
    TCreateParams params;
    params.className = L"Tfrm_main";
    params.style = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
    params.exStyle = WS_EX_TOPMOST | WS_EX_CONTROLPARENT;
    params.owner = application.Handle();
    Create(params);
    // Its size and place from the start, not only from the tray's first open: whatever shows it
    // first (another program, the system restoring a session) shows the window as designed.
    SetClientSizeCentred(kClientWidth, kClientHeight);
    TOptionReactions& reactions = *this;
    options_.SetReactions(&reactions);
    FormCreate();
}

Tfrm_main::~Tfrm_main() {
    options_.SetReactions(nullptr);
    RemovePropW(Handle(), kStartStepProperty);
}

void Tfrm_main::FormCreate() {
    application_.SetTitle("Glimra");
    SysHotKey.SetActive(true);
    VolumeController = std::make_unique<TssVolumeController>();
    volumePort_ = std::make_unique<TWinVolume>(*VolumeController);
    TShellHostPort& shellHost = *this;
    TNoticePort& notices = *this;
    hotKeyBinding_ = std::make_unique<THotKeyBinding>(hotKeyPort_, notices, hotKeyRetrySwitch_);
    trigger_ = std::make_unique<TTrigger>(options_.Engine(), desktop_, *volumePort_, shellHost,
                                          *hotKeyBinding_);
    hiddenRecord_ = std::make_unique<THiddenRecordFile>(
        HiddenRecordFilePath(), [](const std::exception& error) {
            ReportApplicationError(&error, [] { return std::string("hidden-windows record"); });
        });
    trigger_->SetHiddenRecord(hiddenRecord_.get());
    mouseWatcher_ =
        std::make_unique<TMouseWatcher>(options_.Engine(), desktop_, *trigger_, mouseTimerSwitch_);
    newWindowWatcher_ = std::make_unique<TNewWindowWatcher>(options_.Engine(), desktop_, *trigger_,
                                                            newWindowTimerSwitch_, windowWatch_);
    trigger_->OnToggled = [this] { newWindowWatcher_->TriggerToggled(); };
    SysHotKey.OnHotKey = [this](int) { trigger_->SysHotKeyHotKey(); };
    versionText_ = ReadVersionText(ExecutableDirectory() + "\\version.ini");
    SetCaption("Glimra v" + versionText_ + "   (-_-)/");
    CreateControls();
    StartTimer.SetEnabled(true);
}

// The settings start step.
void Tfrm_main::StartTimerTimer() {
    StartTimer.SetEnabled(false);
    LoadOptions();
    // Windows that a run killed while they were hidden left behind come back first.
    trigger_->RestoreWindowsLeftHidden();
    trigger_->RegisterTriggerKey();
    WatchersFollowOptions();
    SetPropW(Handle(), kStartStepProperty, reinterpret_cast<HANDLE>(kTriggerReady));
    PingAndPostUpdateNotice();
    SetPropW(Handle(), kStartStepProperty, reinterpret_cast<HANDLE>(kStartStepDone));
}

// The last part of the start step. A ping that fails ends it before the notice, which then
// waits for a start whose ping goes through; so does a notice whose count cannot be written.
// The error policy notes either under a name of its own. The ping processes the thread's
// messages while it waits, so the engine and the tray work meanwhile; this step's own timer is
// off by now, so nothing starts it twice.
void Tfrm_main::PingAndPostUpdateNotice() {
    const TStartStepEnd steps{
        [this](const std::string& url) { SendUsagePing(url, update_.Timeout); },
        [this] { return ClaimPostUpdateNotice(versionText_, OptionsFilePath()); },
        [this] { trayHost_.ShowPostUpdateNotice(); }};
    RunGuarded([&] { FinishStartStep(update_.CounterHost, steps); },
               [] { return std::string("Tfrm_main usage ping and post-update notice"); });
}

// Each watcher's timer runs only while it has work, which the options decide.
void Tfrm_main::WatchersFollowOptions() {
    if (mouseWatcher_)
        mouseWatcher_->OptionsChanged();
    if (newWindowWatcher_)
        newWindowWatcher_->OptionsChanged();
}

void Tfrm_main::LoadOptions() {
    TOptionsLoadHooks& hooks = *this;
    ApplyOptionValues(ReadOptionValues(OptionsFilePath(), ConfigFilePath()), options_, hooks);
    ShowOptions();
}

// Before the start step has loaded the options, a close saves nothing and goes on (see
// SaveSettings).
void Tfrm_main::SaveOptions() {
    SaveSettings(options_, {OptionsFilePath(), ProgramListFilePath(), TitleListFilePath()});
}

// A list file that is missing, damaged or unreadable gives an empty list; the start goes on.
// The list views show the lists with the other options once the load is done.
void Tfrm_main::LoadLists() {
    TEngineOptions& engine = options_.Engine();
    engine.ProgramList = LoadListFile(ProgramListFilePath());
    engine.TitleList = LoadListFile(TitleListFilePath());
}

void Tfrm_main::ShowLists() {
    ShowList(*ProgramListView, options_.Engine().ProgramList, kProgramListImageIndex);
    ShowList(*TitleList, options_.Engine().TitleList, kTitleListImageIndex);
}

void Tfrm_main::ShowList(TListView& list, const std::vector<std::string>& items, int imageIndex) {
    list.Clear();
    for (const std::string& item : items)
        list.AddItem(item, imageIndex);
}

void Tfrm_main::SaveProgramList() {
    glimra::SaveProgramList(options_, ProgramListFilePath());
}

// Adds a program by its executable's name; the file follows at once.
void Tfrm_main::bntAddClick() {
    OpenDialog.InitialDir = "c:\\";
    OpenDialog.FilterDescription = "작업 파일 (*.exe)";
    OpenDialog.FilterPattern = "*.exe";
    const std::optional<std::string> chosen = OpenDialog.Execute(Handle());
    if (!chosen || chosen->empty())
        return;
    const std::string name = ProgramNameFromPath(*chosen);
    options_.Engine().ProgramList.push_back(name);
    ProgramListView->AddItem(name, kProgramListImageIndex);
    SaveProgramList();
}

void Tfrm_main::bntDeleteClick() {
    DeleteFirstSelectedOf(*ProgramListView, options_.Engine().ProgramList);
}

void Tfrm_main::bnttitleAddClick() {
    ShowTitleAddDialog(Handle(), [this](const std::string& word) { AddTitleWord(word); });
}

void Tfrm_main::AddTitleWord(const std::string& word) {
    options_.Engine().TitleList.push_back(word);
    TitleList->AddItem(word, kTitleListImageIndex);
}

void Tfrm_main::bntTitleDelClick() {
    DeleteFirstSelectedOf(*TitleList, options_.Engine().TitleList);
}

// Only the first selected item goes; the file catches up at the next close. The list loses just
// that row, so the other selected rows stay selected and the list stays where it was scrolled.
void Tfrm_main::DeleteFirstSelectedOf(TListView& list, std::vector<std::string>& items) {
    const std::optional<size_t> deleted = DeleteFirstSelected(items, list.SelectedIndexes());
    if (!deleted) {
        MessageBoxW(Handle(), L"먼저, 리스트에서 삭제할 항목을 선택하셔야 합니다.", L"알림말",
                    MB_OK | MB_ICONWARNING);
        return;
    }
    list.DeleteItem(static_cast<int>(*deleted));
}

// Picks the program that a hide starts. The dialog keeps this title for the program list's add.
void Tfrm_main::bntFindClick() {
    OpenDialog.InitialDir = "c:\\";
    OpenDialog.Title = "실행할 파일명, 파일들, 아무거나 선택해주세요";
    OpenDialog.FilterDescription = "작업 파일 (*.*)";
    OpenDialog.FilterPattern = "*.*";
    const std::optional<std::string> chosen = OpenDialog.Execute(Handle());
    if (chosen && !chosen->empty())
        Edit2->SetText(*chosen);
}

// Told once for each refused address, and never in the way of typing: after the focus has left
// the edit for another control of this window, or at the user's close, which goes on after it.
void Tfrm_main::CheckWebAddress() {
    const std::string typed = Edit1->Text();
    const std::optional<std::string> message = RefusedWebAddressMessage(typed);
    if (!message || typed == toldWebAddress_)
        return;
    toldWebAddress_ = typed;
    MessageBoxW(Handle(), Utf8ToWide(*message).c_str(), Utf8ToWide(application_.Title()).c_str(),
                MB_OK | MB_ICONWARNING);
}

void Tfrm_main::lbl_infoClick() {
    ShowWindowTitleHelp(Handle());
}

void Tfrm_main::lbl_info2Click() {
    ShowMouseCornerHelp(Handle());
}

void Tfrm_main::RebindHotKey() {
    trigger_->RegisterTriggerKey();
}

// Guarded here, not only by the caller: an entry the registry refuses must not cut short the
// options load that set the box, nor the start step after it. A box the user unchecked while an
// entry stays would tell something that is not so: it is checked again, and the user told why.
bool Tfrm_main::AutostartChanged(bool registered) {
    TAutoRunOutcome outcome{registered, {}};
    RunGuarded([&] { outcome = CheckAutoClick(runKey_, ExecutableDirectory(), registered); },
               [] { return std::string("Tfrm_main autostart entry"); });
    if (!outcome.kept.empty()) {
        if (CheckAuto)
            CheckAuto->SetChecked(true);
        MessageBoxW(Handle(), Utf8ToWide(KeptRunEntriesMessage(outcome.kept)).c_str(),
                    Utf8ToWide(application_.Title()).c_str(), MB_OK | MB_ICONWARNING);
    }
    return outcome.on;
}

// The hide pass takes the window down whatever becomes of the save: a settings window left
// standing on a cleared screen is the one thing the user must not see. A failed save is noted
// by the error policy; the next close tries again.
void Tfrm_main::CloseSettingsWindow() {
    RunGuarded([this] { SaveOptions(); }, [] { return std::string("Tfrm_main save on hiding"); });
    Hide();
}

void Tfrm_main::OpenFromTray() {
    BringToFront();
}

// The user's own close: a save that fails keeps the window open, and says so once, with the
// choice to close without saving.
bool Tfrm_main::CloseQuery() {
    CheckWebAddress();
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

} // namespace glimra
