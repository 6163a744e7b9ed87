#include "updater/win/UpdaterPolicies.h"

#include <windows.h>

#include <ctime>

#include "common/BoundedLog.h"
#include "common/win/ExecutablePath.h"
#include "platform/ErrorGuard.h"
#include "updater/win/MainProgram.h"

namespace glimra {
namespace {

void AppException(const std::exception* error, const std::string& where) {
    StartMainProgram();
    try {
        AppendToBoundedLog(
            ExecutableDirectory() + "\\Brambex.log",
            DiagnosticLogLine(std::time(nullptr), where, error ? error->what() : "unknown error"));
    } catch (...) {
        // A read-only program directory: nowhere to note it.
    }
}

template <class Function> Function SystemFunction(const wchar_t* module, const char* name) {
    HMODULE handle = GetModuleHandleW(module);
    return handle
               ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(handle, name)))
               : nullptr;
}

} // namespace

void UseUpdaterErrorPolicy() {
    SetApplicationErrorHandler(&AppException);
}

void DisableGhosting() {
    using TDisable = void(WINAPI*)();
    if (auto disable = SystemFunction<TDisable>(L"user32.dll", "DisableProcessWindowsGhosting"))
        disable();
}

void RestrictDllSearch() {
    // Windows 7 has the call only with its security update; without it, at least the current
    // directory leaves the search.
    using TSetDefault = BOOL(WINAPI*)(DWORD);
    if (auto setDefault =
            SystemFunction<TSetDefault>(L"kernel32.dll", "SetDefaultDllDirectories")) {
        if (setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32))
            return;
    }
    SetDllDirectoryW(L"");
}

} // namespace glimra
