#include "shell/win/QuitRequest.h"

#include <algorithm>
#include <cwchar>
#include <vector>

#include "common/win/Handles.h"

namespace glimra {

namespace {

constexpr ULONGLONG kWaitPerCopyMs = 30000;
constexpr DWORD kLookAgainMs = 100;
// A tray host that turns up while we wait (a copy still starting) is asked too and gets its own
// 30 s; so many of them can only be a program restarting Ostrel, which waiting will not end.
constexpr size_t kMostCopiesWaitedFor = 16;

BOOL CALLBACK CollectTrayHost(HWND window, LPARAM hosts) {
    wchar_t className[32] = {};
    if (GetClassNameW(window, className, static_cast<int>(std::size(className))) > 0 &&
        std::wcscmp(className, kTrayHostClassName) == 0)
        reinterpret_cast<std::vector<HWND>*>(hosts)->push_back(window);
    return TRUE;
}

std::vector<HWND> TrayHosts() {
    std::vector<HWND> hosts;
    EnumWindows(&CollectTrayHost, reinterpret_cast<LPARAM>(&hosts));
    return hosts;
}

// The lock is there exactly while a copy runs (the system drops it with the last handle). A copy
// started with more rights than ours still shows as one we may not open.
bool OstrelRuns() {
    TKernelHandle lock(OpenMutexW(SYNCHRONIZE, FALSE, kSingleCopyMutexName));
    return lock || GetLastError() == ERROR_ACCESS_DENIED;
}

// A copy asked to quit: its tray host and its process, which ends after its lock is gone.
struct TAskedCopy {
    HWND host;
    TKernelHandle process;
};

TAskedCopy Ask(HWND host, UINT message) {
    DWORD processId = 0;
    GetWindowThreadProcessId(host, &processId);
    TKernelHandle process(OpenProcess(SYNCHRONIZE, FALSE, processId));
    PostMessageW(host, message, 0, 0);
    return {host, std::move(process)};
}

bool AlreadyAsked(const std::vector<TAskedCopy>& asked, HWND host) {
    return std::any_of(asked.begin(), asked.end(),
                       [host](const TAskedCopy& copy) { return copy.host == host; });
}

// A process we could not open is judged by the lock alone.
bool AllEnded(const std::vector<TAskedCopy>& asked) {
    return std::all_of(asked.begin(), asked.end(), [](const TAskedCopy& copy) {
        return !copy.process || WaitForSingleObject(copy.process.get(), 0) == WAIT_OBJECT_0;
    });
}

} // namespace

UINT QuitRequestMessage() {
    static const UINT message = RegisterWindowMessageW(L"GlimraQuitRequest");
    return message;
}

int AskRunningOstrelToQuit() {
    const UINT message = QuitRequestMessage();
    std::vector<TAskedCopy> asked;
    ULONGLONG deadline = GetTickCount64() + kWaitPerCopyMs;
    for (;;) {
        for (HWND host : TrayHosts()) {
            if (AlreadyAsked(asked, host))
                continue;
            if (asked.size() < kMostCopiesWaitedFor)
                deadline = GetTickCount64() + kWaitPerCopyMs;
            asked.push_back(Ask(host, message));
        }
        if (!OstrelRuns() && AllEnded(asked))
            return 0;
        if (GetTickCount64() >= deadline)
            return 1;
        Sleep(kLookAgainMs);
    }
}

} // namespace glimra
