#include "shell/win/OstrelProgram.h"

#include "chat/win/ChatPage.h"
#include "common/VersionText.h"
#include "common/win/ExecutablePath.h"
#include "platform/Application.h"
#include "platform/DesktopWin.h"
#include "platform/ErrorGuard.h"
#include "platform/HttpClient.h"
#include "platform/OwnWindows.h"
#include "settings/DataDirectory.h"
#include "settings/ListFile.h"
#include "settings/PostUpdateNotice.h"
#include "settings/win/AboutPage.h"
#include "settings/win/EnvironmentPage.h"
#include "settings/win/OptionsPage.h"
#include "settings/win/TodaysProgramsPage.h"
#include "settings/win/UsagePing.h"

namespace glimra {

namespace {

// The new-window watcher's check behind its window events: short enough that a chat window
// its messenger shows again (no event under Wine) is down within 100 ms, long enough to cost
// next to nothing while the windows are hidden (under Wine every tick is a round trip to the
// wineserver).
constexpr UINT kNewWindowPeriodMs = 80;
constexpr UINT kMousePeriodMs = 100;
// How often a trigger key that another program holds is asked for again.
constexpr UINT kHotKeyRetryMs = 3000;

} // namespace

TEngineWindow::TEngineWindow() {
    // Untitled and never shown: no window list or taskbar ever sees it.
    TCreateParams params;
    params.className = L"GlimraEngineWindow";
    params.style = WS_POPUP;
    Create(params);
}

TOstrelProgram::TOstrelProgram(TApplication& application, TOstrelSettings settings)
    : application_(application),
      settings_(std::move(settings)), homePage_{settings_.web.HomePage,
                                                WebLinkCaption(settings_.web.HomePage)},
      versionText_(ReadVersionText(ExecutableDirectory() + "\\version.ini")),
      frm_temp_(application.Handle(), options_),
      NewWinDetectTimer(engineWindow_, kNewWindowPeriodMs, [this] { newWindowWatcher_->Tick(); }),
      MouseDetectTimer(engineWindow_, kMousePeriodMs, [this] { mouseWatcher_->Tick(); }),
      ShowOrderTimer(engineWindow_, TStackingFollowUp::kLookPeriodMs,
                     [this] { stackingFollowUp_->Tick(); }),
      HotKeyRetryTimer(engineWindow_, kHotKeyRetryMs,
                       [this] { hotKeyBinding_->RetryTimerTimer(); }) {
    application_.SetTitle("Glimra");
    const TOpenWebPage openPage = [](const std::string& address) { OpenWebPage(address); };
    frm_temp_.SetPostUpdateNoticeLink(settings_.update.HomePage);
    frm_temp_.HomePage = homePage_;
    frm_temp_.OnOpenWebPage = openPage;
    TOptionReactions& reactions = *this;
    options_.SetReactions(&reactions);
    CreateEngine();
    CreateSettingsWindow();
    frm_temp_.OnOpenSettings = [this] { frm_main_->OpenFromTray(); };
    frm_temp_.OnQuitRequest = [this] { QuitOnRequest(); };
    frm_temp_.OnExitQuery = [this] { return frm_main_->ExitQuery(); };
}

TOstrelProgram::~TOstrelProgram() {
    // A hide that was under way when the quit came has finished since: what it took down comes
    // back too, before the program is gone.
    if (quitRequested_)
        RunGuarded(
            [this] { trigger_->ShowBeforeQuit(); },
            [] { return std::string("quit request: showing the hidden windows at the end"); });
    options_.SetReactions(nullptr);
    frm_temp_.OnOpenSettings = nullptr;
    frm_temp_.OnQuitRequest = nullptr;
    frm_temp_.OnExitQuery = nullptr;
}

// The screen clears first; the save, which may take a moment on a slow disk, comes after.
void TOstrelProgram::TakeDownOwnWindows() {
    TOwnWindows& own = TOwnWindows::Instance();
    if (own.Down())
        return;
    own.TakeDown();
    frm_main_->SaveOnHiding();
}

void TOstrelProgram::BringBackOwnWindows() {
    TOwnWindows::Instance().BringBack();
}

// The hotkey's notices go straight to the tray; the trigger keeps its record of what a hide
// took down in the data folder.
void TOstrelProgram::CreateEngine() {
    SysHotKey.SetActive(true);
    TShellHostPort& shellHost = *this;
    hotKeyBinding_ = std::make_unique<THotKeyBinding>(hotKeyPort_, frm_temp_, hotKeyRetrySwitch_);
    trigger_ = std::make_unique<TTrigger>(options_.Engine(), desktop_, volumePort_, shellHost,
                                          *hotKeyBinding_);
    hiddenRecord_ = std::make_unique<THiddenRecordFile>(
        HiddenRecordFilePath(), [](const std::exception& error) {
            ReportApplicationError(&error, [] { return std::string("hidden-windows record"); });
        });
    trigger_->SetHiddenRecord(hiddenRecord_.get());
    trigger_->Clock = [] { return static_cast<std::uint64_t>(GetTickCount64()); };
    stackingFollowUp_ = std::make_unique<TStackingFollowUp>(desktop_, showOrderTimerSwitch_);
    trigger_->SetStackingFollowUp(stackingFollowUp_.get());
    mouseWatcher_ =
        std::make_unique<TMouseWatcher>(options_.Engine(), desktop_, *trigger_, mouseTimerSwitch_);
    newWindowWatcher_ = std::make_unique<TNewWindowWatcher>(options_.Engine(), desktop_, *trigger_,
                                                            newWindowTimerSwitch_, windowWatch_);
    trigger_->OnToggled = [this] {
        newWindowWatcher_->TriggerToggled();
        // Whatever the pass found, a show leaves none of ours down.
        if (trigger_->WindowsShown())
            BringBackOwnWindows();
    };
    SysHotKey.OnHotKey = [this](int) { trigger_->SysHotKeyHotKey(); };
}

// Asked from outside (an installer about to replace the program), so nobody is asked anything:
// the options are saved as the hide pass's close saves them (not at all before they were
// loaded), what the last hide took down comes back, and the program ends as the tray menu's exit
// ends it. A step that fails is noted and the next one still runs: the program ends whatever
// happens.
void TOstrelProgram::QuitOnRequest() {
    // First of all, so that no trigger between here and the end hides anything again.
    quitRequested_ = true;
    trigger_->StopForQuit();
    frm_main_->SaveQuietly();
    RunGuarded([this] { trigger_->ShowBeforeQuit(); },
               [] { return std::string("quit request: showing the hidden windows"); });
    frm_temp_.EndProgram();
}

// The pages in the order of their tabs.
void TOstrelProgram::CreateSettingsWindow() {
    const TOpenWebPage openPage = [](const std::string& address) { OpenWebPage(address); };
    auto optionsPage = std::make_unique<TOptionsPage>(application_, options_,
                                                      settings_.web.VideoGuidePage, openPage);
    auto environmentPage = std::make_unique<TEnvironmentPage>(application_, options_);
    // The nick box is empty until the options load: a close before then keeps the saved nick.
    auto chatPage = std::make_unique<TChatPage>(
        TChatPageSetup{settings_.chatServiceOpen, settings_.chat, application_.Title(), openPage},
        TChatNickPort{[this] { return options_.ChatNick(); },
                      [this](const std::string& nick) {
                          if (options_.Loaded())
                              options_.SetChatNick(nick);
                      }});
    optionsPage_ = optionsPage.get();
    environmentPage_ = environmentPage.get();
    chatPage_ = chatPage.get();
    std::vector<std::unique_ptr<TFormPage>> pages;
    pages.push_back(std::move(optionsPage));
    pages.push_back(std::make_unique<TTodaysProgramsPage>(options_));
    pages.push_back(std::move(chatPage));
    pages.push_back(std::move(environmentPage));
    pages.push_back(std::make_unique<TAboutPage>(versionText_, homePage_, openPage));
    frm_main_ = std::make_unique<Tfrm_main>(
        application_, options_, TSettingsFrame{versionText_, homePage_, openPage}, std::move(pages),
        static_cast<TSettingsStartStep&>(*this));
}

// The first part of the start step. Windows that a run killed while they were hidden left
// behind come back first.
void TOstrelProgram::PrepareTrigger() {
    LoadOptions();
    trigger_->RestoreWindowsLeftHidden();
    trigger_->RegisterTriggerKey();
    WatchersFollowOptions();
}

// The last part of the start step. A ping that fails ends it before the notice, which then
// waits for a start whose ping goes through; so does a notice whose count cannot be written.
// The error policy notes either under a name of its own. The ping processes the thread's
// messages while it waits, so the engine and the tray work meanwhile; the step's own timer is
// off by now, so nothing starts it twice.
void TOstrelProgram::Finish() {
    const TStartStepEnd steps{
        [this](const std::string& url) { SendPingUnlessQuitting(url); },
        [this] { return ClaimPostUpdateNotice(versionText_, OptionsFilePath()); },
        [this] { frm_temp_.ShowPostUpdateNotice(); }, [this] { return Ending(); }};
    RunGuarded([&] { FinishStartStep(settings_.update.CounterHost, steps); },
               [] { return std::string("Tfrm_main usage ping and post-update notice"); });
}

// A quit request, or the tray menu's exit, taken while the ping waits ends the wait at once:
// the program that asked for the quit waits only so long before it reports that Ostrel did not
// end. A ping cut short so is no failure worth a note.
void TOstrelProgram::SendPingUnlessQuitting(const std::string& url) {
    try {
        SendUsagePing(url, settings_.update.Timeout, [this] { return Ending(); });
    } catch (const THttpError&) {
        if (!Ending())
            throw;
    }
}

// The tray host is the main window: once it is gone, the program is on its way out.
bool TOstrelProgram::Ending() const noexcept {
    return quitRequested_ || !frm_temp_.Handle();
}

void TOstrelProgram::LoadOptions() {
    TOptionsLoadHooks& hooks = *this;
    ApplyOptionValues(ReadOptionValues(OptionsFilePath(), ConfigFilePath()), options_, hooks);
    frm_main_->ShowOptions();
}

// A list file that is missing, damaged or unreadable gives an empty list; the start goes on.
// The list views show the lists with the other options once the load is done.
void TOstrelProgram::LoadLists() {
    LoadUserList(options_, TUserList::kPrograms, ProgramListFilePath());
    LoadUserList(options_, TUserList::kTitles, TitleListFilePath());
    NoteListCutAtLoad(TUserList::kPrograms, ProgramListFilePath());
    NoteListCutAtLoad(TUserList::kTitles, TitleListFilePath());
}

// Whoever wonders where the rest of a list went finds it in the log.
void TOstrelProgram::NoteListCutAtLoad(TUserList list, const std::string& path) {
    if (!options_.ListCutAtLoad(list))
        return;
    const TFileError note("'" + path + "' holds more than the " + std::to_string(kMaxListItems) +
                              " items or " + std::to_string(kMaxListFileBytes) +
                              " bytes read of a list: the rest is left out, and the file is kept "
                              "as it is unless the list is changed",
                          0, path);
    ReportApplicationError(&note, [] { return std::string("loading the user lists"); });
}

// Each watcher's timer runs only while it has work, which the options decide.
void TOstrelProgram::WatchersFollowOptions() {
    if (mouseWatcher_)
        mouseWatcher_->OptionsChanged();
    if (newWindowWatcher_)
        newWindowWatcher_->OptionsChanged();
}

bool TOstrelProgram::AutostartChanged(bool registered) {
    return environmentPage_ ? environmentPage_->AutostartChanged(registered) : registered;
}

void TOstrelProgram::EnablingChanged() {
    if (optionsPage_ && frm_main_ && frm_main_->ControlsBuilt())
        optionsPage_->ShowEnabling();
}

} // namespace glimra
