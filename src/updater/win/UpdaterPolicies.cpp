#include "updater/win/UpdaterPolicies.h"

#include <windows.h>

#include <ctime>
#include <mutex>

#include "common/BoundedLog.h"
#include "common/win/ExecutablePath.h"
#include "platform/ErrorGuard.h"
#include "updater/win/MainProgram.h"

namespace glimra {
namespace {

// Read by the run's guard thread as well; set once before it starts.
std::string& UpdaterLogPath() {
    static std::string path = ExecutableDirectory() + "\\Brambex.log";
    return path;
}

std::mutex& UpdaterLogLock() {
    static std::mutex lock;
    return lock;
}

void AppException(const std::exception* error, const std::string& where) {
    StartMainProgram();
    try {
        NoteInUpdaterLog(where, error ? error->what() : "unknown error");
    } catch (...) {
        // Nowhere to note it.
    }
}

template <class Function> Function SystemFunction(const wchar_t* module, const char* name) {
    HMODULE handle = GetModuleHandleW(module);
    return handle
               ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(handle, name)))
               : nullptr;
}

} // namespace

void SetUpdaterLogPath(const std::string& path) {
    UpdaterLogPath() = path;
}

void NoteInUpdaterLog(std::string_view where, std::string_view message) {
    std::lock_guard lock(UpdaterLogLock());
    AppendToBoundedLog(UpdaterLogPath(), DiagnosticLogLine(std::time(nullptr), where, message));
}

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
