// Start-to-tray time of a program: from CreateProcess until the program first waits for input
// (WaitForInputIdle). Ostrel and its floor both add their tray icon before their message loop
// first waits, so by then the icon is there. With --ready CLASS PROPERTY the time runs on until
// a window of that class in the started process carries the property (Ostrel marks its settings
// window "GlimraStartStep" once the options are loaded and the trigger key is bound). The
// program is ended after each start.
//   StartToTray.exe rounds [--ready CLASS PROPERTY] program.exe [arguments...]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {
double Milliseconds(const LARGE_INTEGER& from, const LARGE_INTEGER& to) {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return 1000.0 * static_cast<double>(to.QuadPart - from.QuadPart) /
           static_cast<double>(frequency.QuadPart);
}

struct TReadyMark {
    std::wstring windowClass;
    std::wstring property;
};

struct TMarkSearch {
    const TReadyMark* mark;
    DWORD process;
    bool found;
};

BOOL CALLBACK FindMarked(HWND window, LPARAM parameter) {
    auto& search = *reinterpret_cast<TMarkSearch*>(parameter);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    wchar_t name[256] = {};
    if (process == search.process && GetClassNameW(window, name, 256) > 0 &&
        search.mark->windowClass == name &&
        GetPropW(window, search.mark->property.c_str()) != nullptr) {
        search.found = true;
        return FALSE;
    }
    return TRUE;
}

// Whether the started program has set its ready mark; polled, every millisecond.
bool WaitForMark(const TReadyMark& mark, DWORD process, HANDLE processHandle) {
    for (int i = 0; i < 30000; ++i) {
        TMarkSearch search{&mark, process, false};
        EnumWindows(&FindMarked, reinterpret_cast<LPARAM>(&search));
        if (search.found)
            return true;
        if (WaitForSingleObject(processHandle, 1) == WAIT_OBJECT_0)
            return false;
    }
    return false;
}

// Returns a negative time when the program did not start or never waited for input.
double OneStart(std::wstring commandLine, const TReadyMark* mark) {
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    LARGE_INTEGER start, idle;
    QueryPerformanceCounter(&start);
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &info))
        return -1;
    DWORD waited = WaitForInputIdle(info.hProcess, 30000);
    if (waited == 0 && mark && !WaitForMark(*mark, info.dwProcessId, info.hProcess))
        waited = WAIT_TIMEOUT;
    QueryPerformanceCounter(&idle);
    // Time for the program's first turns of the loop before it is ended.
    Sleep(500);
    TerminateProcess(info.hProcess, 0);
    WaitForSingleObject(info.hProcess, INFINITE);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    return waited == 0 ? Milliseconds(start, idle) : -1;
}
} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 3)
        return 2;
    const int rounds = std::max(1, _wtoi(argv[1]));
    int next = 2;
    TReadyMark mark;
    const bool marked = std::wstring(argv[next]) == L"--ready";
    if (marked) {
        if (argc < 6)
            return 2;
        mark = {argv[3], argv[4]};
        next = 5;
    }
    std::wstring commandLine = L"\"" + std::wstring(argv[next]) + L"\"";
    for (int i = next + 1; i < argc; ++i)
        commandLine += L" \"" + std::wstring(argv[i]) + L"\"";
    std::vector<double> times;
    for (int r = 0; r < rounds; ++r) {
        const double ms = OneStart(commandLine, marked ? &mark : nullptr);
        if (ms < 0) {
            std::fprintf(stderr, "the program did not start or never waited for input\n");
            return 1;
        }
        times.push_back(ms);
    }
    std::sort(times.begin(), times.end());
    std::printf("%.1f %.1f %.1f\n", times.front(), times[times.size() / 2], times.back());
    return 0;
}
