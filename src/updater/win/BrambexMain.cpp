// Brambex's program body: the update check at logon. No window appears unless an update is due;
// Ostrel is started in every case but two (it runs already and must be closed first; another
// Brambex runs for the same folder and starts it itself). One Brambex per program folder: the
// first holds a lock for its whole life, and only it recovers an interrupted update.
#include <windows.h>

#include "common/CommandLine.h"
#include "common/Cp949.h"
#include "common/Text.h"
#include "common/UpdateSettings.h"
#include "common/VersionText.h"
#include "common/win/ExecutablePath.h"
#include "platform/Application.h"
#include "platform/CrashReport.h"
#include "common/win/Handles.h"
#include "common/win/CommandLineWin.h"
#include "common/win/WideText.h"
#include "platform/HttpClient.h"
#include "settings/DataDirectory.h"
#include "updater/Sha256.h"
#include "updater/UpdateRun.h"
#include "updater/win/MainProgram.h"
#include "updater/win/MainWindow.h"
#include "updater/win/ProgramFolderWin.h"
#include "updater/win/ReleaseServerWin.h"
#include "updater/win/RunGuardWin.h"
#include "updater/win/UpdaterPolicies.h"

#ifndef GLIMRA_CRASH_TEST
#define GLIMRA_CRASH_TEST 0
#endif

namespace glimra {
namespace {

constexpr const wchar_t* kRunningMessage =
    L" 이미 프로그램이 실행중입니다.\r\n 실행중인 프로그램을 닫은후 다시 업데이트하세요.     ";

// The lock of one program folder, named after its path (folded to lower case: Windows paths
// are not case-sensitive). Global, so that updaters of two sessions on one machine meet too.
// Null when another updater holds it.
TKernelHandle TakeFolderLock(const std::string& directory) {
    std::string folded = directory;
    for (char& c : folded)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    const std::wstring name = L"Global\\GlimraBrambex-" + Utf8ToWide(Sha256HexOf(folded));
    TKernelHandle lock(CreateMutexW(nullptr, FALSE, name.c_str()));
    if (!lock || GetLastError() == ERROR_ALREADY_EXISTS)
        return TKernelHandle();
    return lock;
}

std::optional<std::string> FetchServerVersion(const std::string& baseUrl,
                                              const THttpTimeouts& timeouts,
                                              std::chrono::milliseconds timeout) {
    const THttpLimits limits = ReleaseRequestLimits(timeout, kVersionTextMaxBytes);
    try {
        return TrimControl(
            Cp949ToUtf8(HttpGet(baseUrl + "version.ini", timeouts, THttpWait::kBlock, limits)));
    } catch (const std::exception& error) {
        NoteInUpdaterLog("update", std::string("no version text: ") + error.what());
        return std::nullopt;
    }
}

void ShowRunningMessage(const TApplication& application) {
    MessageBoxW(application.Handle(), kRunningMessage, L"알림말", MB_OK | MB_ICONINFORMATION);
}

// Brambex.log lives beside Ostrel's log, where whoever diagnoses a report looks.
std::string UpdaterLogPath() {
    const std::string ostrelLog = DiagnosticLogFilePath();
    const size_t slash = ostrelLog.find_last_of('\\');
    return (slash == std::string::npos ? std::string() : ostrelLog.substr(0, slash + 1)) +
           "Brambex.log";
}

// A crash leaves its dump and line where Brambex.log is; without a data folder, beside the
// executable, where the log then goes too.
void InstallBrambexCrashReport() {
    std::string log;
    try {
        log = UpdaterLogPath();
    } catch (const std::exception&) {
        log = ExecutableDirectory() + "\\Brambex.log";
    }
    const size_t slash = log.find_last_of('\\');
    InstallCrashReport(
        {"Brambex", slash == std::string::npos ? std::string() : log.substr(0, slash), log});
}

int RunBrambex() {
    const std::string directory = ExecutableDirectory();
    const TKernelHandle lock = TakeFolderLock(directory);
    if (!lock)
        return 0; // the updater that runs starts Ostrel when it is done
    try {
        SetUpdaterLogPath(UpdaterLogPath());
    } catch (const std::exception&) {
        // No data folder: the log stays beside the executable.
    }
    const TUpdateSettings settings = ReadUpdateSettings(directory + "\\Config.ini");
    const THttpTimeouts timeouts{settings.Timeout, settings.Timeout};
    const std::chrono::milliseconds timeout = settings.Timeout;

    TProgramFolderWin folder(directory);
    RecoverInterruptedUpdate(folder);

    // The release's size at the floor rate is added once its manifest is verified.
    TRunGuardWin guard(timeout * kRunTimeoutFactor);
    const auto serverVersion = FetchServerVersion(settings.BaseUrl, timeouts, timeout);
    if (!serverVersion ||
        !UpdateDue(ReadVersionText(directory + "\\" + kVersionFile), *serverVersion)) {
        guard.Finish();
        StartMainProgram();
        return 0;
    }
    if (const auto problem = VersionTextProblem(*serverVersion)) {
        guard.Note(*problem);
        guard.Finish();
        StartMainProgram();
        return 0;
    }
    TApplication application;
    application.SetTitle("Glimra");
    if (!MainProgramCanBeReplaced()) {
        guard.Note("Ostrel.exe is running and cannot be replaced: version \"" + *serverVersion +
                   "\" waits for the next start");
        guard.Finish(); // the user's answer is no server's doing
        ShowRunningMessage(application);
        return 0;
    }
    TMainForm MainForm(
        application.Handle(),
        {*serverVersion, directory, settings.BaseUrl, settings.PublicKey, timeouts, timeout},
        guard);
    MainForm.Show();
    return application.Run();
}

} // namespace
} // namespace glimra

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    glimra::RestrictDllSearch();
    try {
        glimra::InstallBrambexCrashReport();
    } catch (...) {
        // No trace, but the update runs.
    }
#if GLIMRA_CRASH_TEST
    // The test build's crash request: a write through a null pointer before anything else.
    if (glimra::HasSwitch(glimra::ProgramArguments(), "crash")) {
        volatile int* volatile target = nullptr;
        *target = 1;
    }
#endif
    int code = 1;
    try {
        code = glimra::RunBrambex();
    } catch (const std::exception& error) {
        try {
            glimra::NoteInUpdaterLog("update", std::string("stopped: ") + error.what());
        } catch (...) {
        }
        glimra::StartMainProgram();
    } catch (...) {
        // Whatever failed before the window existed, the user keeps the installed program.
        glimra::StartMainProgram();
    }
    glimra::EndProcessAfterRequests(code, glimra::kRequestsLetGoWithin);
}
