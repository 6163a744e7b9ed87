/*
 * Locates Ostrel.exe beside the updater's own executable, starts it there, and probes whether its
 * file could be overwritten. The start and the probe build the path with the same function, so
 * both concern the same file.
 */
#include "updater/win/MainProgram.h"

#include <windows.h>

#include "common/win/ExecutablePath.h"
#include "common/win/Handles.h"
#include "common/win/WideText.h"

namespace glimra {

std::string MainProgramPath() {
    return ExecutableDirectory() + "\\Ostrel.exe";
}

void StartMainProgram() {
    const std::wstring path = Utf8ToWide(MainProgramPath());
    const std::wstring directory = Utf8ToWide(ExecutableDirectory());
    // CreateProcessW may write into its command line, hence a mutable string; the quotes keep a
    // path with spaces in one argument.
    std::wstring commandLine = L"\"" + path + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOW;
    PROCESS_INFORMATION process{};
    if (CreateProcessW(path.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                       directory.c_str(), &startup, &process)) {
        TKernelHandle thread(process.hThread);
        TKernelHandle started(process.hProcess);
    }
}

bool MainProgramCanBeReplaced() {
    const std::wstring path = Utf8ToWide(MainProgramPath());
    TKernelHandle file(CreateFileW(path.c_str(), GENERIC_WRITE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file)
        return true;
    // A missing file has nothing to hold it; another error, such as a sharing violation, counts as
    // not replaceable.
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

} // namespace glimra
