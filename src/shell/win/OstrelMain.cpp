// Ostrel's entry: one copy per desktop, the error policy, the program and its message loop.
#include <windows.h>

#include <ctime>
#include <stdexcept>
#include <string>
#include <vector>

#include "chat/ChatSettings.h"
#include "common/BoundedLog.h"
#include "common/CommandLine.h"
#include "common/win/CommandLineWin.h"
#include "common/win/Handles.h"
#include "platform/Application.h"
#include "platform/ErrorGuard.h"
#include "platform/HttpClient.h"
#include "platform/Window.h"
#include "settings/DataDirectory.h"
#include "settings/WebLinks.h"
#include "shell/win/CrashRecovery.h"
#include "shell/win/OstrelProgram.h"
#include "shell/win/QuitRequest.h"

namespace glimra {
namespace {

// Whether the mini chat's room is open to this build's users; the build decides (see README).
#ifndef GLIMRA_CRASH_TEST
#define GLIMRA_CRASH_TEST 0
#endif
#ifndef GLIMRA_CHAT_SERVICE_OPEN
#define GLIMRA_CHAT_SERVICE_OPEN 0
#endif
constexpr bool ChatServiceOpen = GLIMRA_CHAT_SERVICE_OPEN != 0;

// Ostrel's error policy: an error that escapes an event handler is dropped and the program goes
// on with the next event; the user is not bothered, but the log keeps a line of it.
void DropAndNote(const std::exception* error, const std::string& where) {
    try {
        AppendToBoundedLog(
            DiagnosticLogFilePath(),
            DiagnosticLogLine(std::time(nullptr), where, error ? error->what() : "unknown error"));
    } catch (...) {
        // Nowhere left to note it.
    }
}

#if GLIMRA_CRASH_TEST
// The test build's crash request: the registered message "GlimraCrashTest" posted to this
// window (class "GlimraCrashTestWindow") crashes the UI thread; wParam 0 writes through a null
// pointer, 1 lets a C++ exception escape a function that may not throw (std::terminate).
class TCrashTestWindow : public TWindow {
public:
    TCrashTestWindow() {
        TCreateParams params;
        params.className = L"GlimraCrashTestWindow";
        params.style = WS_POPUP;
        Create(params);
    }

protected:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message != RegisterWindowMessageW(L"GlimraCrashTest"))
            return TWindow::HandleMessage(message, wParam, lParam);
        if (wParam == 1)
            CallWhereNothingMayThrow(&Throw);
        volatile int* volatile target = nullptr;
        *target = 1;
        return 0;
    }

private:
    static void Throw() { throw std::runtime_error("crash test"); }
    static void CallWhereNothingMayThrow(void (*function)()) noexcept { function(); }
};
#endif

int RunOstrel() {
    SetApplicationErrorHandler(&DropAndNote);
    // The shell opens pages and programs through extensions that expect a COM thread.
    const TComApartment com;
    TApplication application;
    const std::string config = ConfigFilePath();
    TOstrelProgram program(application, {ReadWebLinks(config), ReadUpdateSettings(config),
                                         ReadChatSettings(config), ChatServiceOpen});
#if GLIMRA_CRASH_TEST
    TCrashTestWindow crashTest;
#endif
    return application.Run();
}

} // namespace
} // namespace glimra

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    // The client of the quit request runs beside the copy it asks to end: it never takes the lock.
    const std::vector<std::string> arguments = glimra::ProgramArguments();
    if (glimra::HasSwitch(arguments, "quit"))
        return glimra::AskRunningOstrelToQuit();
    // Started by a copy that crashed while windows were hidden (see CrashRecovery.h).
    if (glimra::HasSwitch(arguments, "restore-hidden"))
        return glimra::RestoreWindowsLeftHiddenAndEnd();
    // The mutex is held, never released by hand, for the life of the process; a copy that finds
    // it already there ends at once without a word.
    HANDLE created = CreateMutexW(nullptr, TRUE, glimra::kSingleCopyMutexName);
    const DWORD lastError = GetLastError();
    glimra::TKernelHandle mutex(created);
    if (!mutex || lastError != ERROR_SUCCESS)
        return 0;
    glimra::InstallOstrelCrashReport();
    glimra::RunOstrel();
    // A usage ping given up on may still be inside the network library.
    glimra::EndProcessAfterRequests(0, glimra::kRequestsLetGoWithin);
}
