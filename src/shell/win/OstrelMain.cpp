// Ostrel's entry: one copy per desktop, the error policy, the program and its message loop.
#include <windows.h>

#include <ctime>

#include "chat/ChatSettings.h"
#include "common/BoundedLog.h"
#include "common/CommandLine.h"
#include "common/win/CommandLineWin.h"
#include "common/win/Handles.h"
#include "platform/Application.h"
#include "platform/ErrorGuard.h"
#include "settings/DataDirectory.h"
#include "settings/WebLinks.h"
#include "shell/win/OstrelProgram.h"
#include "shell/win/QuitRequest.h"

namespace glimra {
namespace {

// Whether the mini chat's room is open to this build's users; the build decides (see README).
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

int RunOstrel() {
    SetApplicationErrorHandler(&DropAndNote);
    TApplication application;
    const std::string config = ConfigFilePath();
    TOstrelProgram program(application, {ReadWebLinks(config), ReadUpdateSettings(config),
                                         ReadChatSettings(config), ChatServiceOpen});
    return application.Run();
}

} // namespace
} // namespace glimra

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    // The client of the quit request runs beside the copy it asks to end: it never takes the lock.
    if (glimra::HasSwitch(glimra::ProgramArguments(), "quit"))
        return glimra::AskRunningOstrelToQuit();
    // The mutex is held, never released by hand, for the life of the process; a copy that finds
    // it already there ends at once without a word.
    HANDLE created = CreateMutexW(nullptr, TRUE, glimra::kSingleCopyMutexName);
    const DWORD lastError = GetLastError();
    glimra::TKernelHandle mutex(created);
    if (!mutex || lastError != ERROR_SUCCESS)
        return 0;
    glimra::RunOstrel();
    return 0;
}
