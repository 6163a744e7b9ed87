// Brambex's program body: the update check at logon. No window appears unless an update is due;
// Ostrel is started in every case but one (it runs already and must be closed first).
#include <windows.h>

#include "common/Cp949.h"
#include "common/Text.h"
#include "common/UpdateSettings.h"
#include "common/VersionText.h"
#include "common/win/ExecutablePath.h"
#include "platform/Application.h"
#include "platform/HttpClient.h"
#include "updater/UpdateRun.h"
#include "updater/win/MainProgram.h"
#include "updater/win/MainWindow.h"
#include "updater/win/ProgramFolderWin.h"
#include "updater/win/UpdaterPolicies.h"

namespace glimra {
namespace {

constexpr const wchar_t* kRunningMessage =
    L" 이미 프로그램이 실행중입니다.\r\n 실행중인 프로그램을 닫은후 다시 업데이트하세요.     ";

std::optional<std::string> FetchServerVersion(const std::string& baseUrl,
                                              const THttpTimeouts& timeouts) {
    try {
        return TrimControl(Cp949ToUtf8(HttpGet(baseUrl + "version.ini", timeouts)));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void ShowRunningMessage(const TApplication& application) {
    MessageBoxW(application.Handle(), kRunningMessage, L"알림말", MB_OK | MB_ICONINFORMATION);
}

int RunBrambex() {
    const std::string directory = ExecutableDirectory();
    const TUpdateSettings settings = ReadUpdateSettings(directory + "\\Config.ini");
    const THttpTimeouts timeouts{settings.Timeout, settings.Timeout};

    TProgramFolderWin folder(directory);
    RecoverInterruptedUpdate(folder);

    const auto serverVersion = FetchServerVersion(settings.BaseUrl, timeouts);
    if (!serverVersion ||
        !UpdateDue(ReadVersionText(directory + "\\" + kVersionFile), *serverVersion)) {
        StartMainProgram();
        return 0;
    }
    TApplication application;
    application.SetTitle("Glimra");
    if (!MainProgramCanBeReplaced()) {
        ShowRunningMessage(application);
        return 0;
    }
    TMainForm MainForm(application.Handle(),
                       {*serverVersion, directory, settings.BaseUrl, settings.PublicKey, timeouts});
    MainForm.Show();
    return application.Run();
}

} // namespace
} // namespace glimra

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    glimra::RestrictDllSearch();
    try {
        return glimra::RunBrambex();
    } catch (...) {
        // Whatever failed before the window existed, the user keeps the installed program.
        glimra::StartMainProgram();
        return 1;
    }
}
