#include "shell/win/CrashRecovery.h"

#include <windows.h>

#include <string>

#include "common/win/ExecutablePath.h"
#include "common/win/WideText.h"
#include "engine/HiddenRecord.h"
#include "engine/Trigger.h"
#include "engine/win/EnginePortsWin.h"
#include "platform/CrashReport.h"
#include "platform/WinList.h"
#include "settings/DataDirectory.h"
#include "settings/ListFile.h"
#include "settings/Options.h"
#include "settings/OptionsStore.h"

namespace glimra {

namespace {

constexpr std::size_t kPathChars = 1024;

// The restoring copy, made ready at start: the crash may not allocate.
struct TRestoreStart {
    wchar_t record[kPathChars] = {};
    wchar_t executable[kPathChars] = {};
    wchar_t commandLine[kPathChars + 32] = {}; // CreateProcessW may write into it
    bool ready = false;
};

TRestoreStart g_restore;

void PrepareRestoreStart() {
    const std::wstring executable = Utf8ToWide(ExecutablePath());
    g_restore.ready =
        CopyWideToFixed(g_restore.record, kPathChars, Utf8ToWide(HiddenRecordFilePath())) &&
        CopyWideToFixed(g_restore.executable, kPathChars, executable) &&
        CopyWideToFixed(g_restore.commandLine, std::size(g_restore.commandLine),
                        L"\"" + executable + L"\" /restore-hidden");
}

// Only when the crash came while windows were hidden: the record exists exactly then.
void StartRestoringCopy() noexcept {
    if (!g_restore.ready || GetFileAttributesW(g_restore.record) == INVALID_FILE_ATTRIBUTES)
        return;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (CreateProcessW(g_restore.executable, g_restore.commandLine, nullptr, nullptr, FALSE, 0,
                       nullptr, nullptr, &startup, &process)) {
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
}

// The options as a start loads them, without a window or a reaction: only the engine's rules
// matter here.
class TListsOnly final : public TOptionsLoadHooks {
public:
    explicit TListsOnly(TEngineOptions& engine) : engine_(engine) {}
    void HideTrayIcon() override {}
    void LoadLists() override {
        engine_.ProgramList = LoadListFile(ProgramListFilePath());
        engine_.TitleList = LoadListFile(TitleListFilePath());
    }

private:
    TEngineOptions& engine_;
};

} // namespace

void InstallOstrelCrashReport() {
    try {
        PrepareRestoreStart();
        const std::string log = DiagnosticLogFilePath();
        const std::size_t slash = log.find_last_of('\\');
        InstallCrashReport({"Ostrel",
                            slash == std::string::npos ? std::string() : log.substr(0, slash), log,
                            &StartRestoringCopy});
    } catch (...) {
        // No data folder: a crash still ends without a dialog, and the record (if it could be
        // written at all) brings the windows back at the next start.
        InstallCrashReport({"Ostrel", std::string(), std::string(), &StartRestoringCopy});
    }
}

namespace {

// This run has no window and no timer: it waits between the looks itself. Only its own end
// waits so, never another program.
class TNoTimer final : public TTimerSwitch {
public:
    void SetEnabled(bool) override {}
};

void FollowStackingOrder(TDesktopPort& desktop, const TShownWindows& shown) {
    TNoTimer timer;
    TStackingFollowUp followUp(desktop, timer);
    followUp.Start(shown);
    while (followUp.Running()) {
        Sleep(TStackingFollowUp::kLookPeriodMs);
        followUp.Tick();
    }
}

} // namespace

int RestoreWindowsLeftHiddenAndEnd() {
    try {
        TOptionsModel options;
        TListsOnly hooks(options.Engine());
        ApplyOptionValues(ReadOptionValues(OptionsFilePath(), ConfigFilePath()), options, hooks);
        TWinList windows;
        TWinDesktop desktop(windows);
        THiddenRecordFile record(HiddenRecordFilePath(), [](const std::exception&) {});
        FollowStackingOrder(desktop, RestoreWindowsLeftHidden(options.Engine(), desktop, record));
    } catch (...) {
        // The record stays for the next start.
    }
    return 0;
}

} // namespace glimra
