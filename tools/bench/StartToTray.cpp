// Start-to-tray time of a program: from CreateProcess until the program first waits for input
// (WaitForInputIdle). Ostrel and its floor both add their tray icon before their message loop
// first waits, so by then the icon is there. The program is ended after each start.
//   StartToTray.exe rounds program.exe [arguments...]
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

// Returns a negative time when the program did not start or never waited for input.
double OneStart(std::wstring commandLine) {
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    LARGE_INTEGER start, idle;
    QueryPerformanceCounter(&start);
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &info))
        return -1;
    const DWORD waited = WaitForInputIdle(info.hProcess, 30000);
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
    std::wstring commandLine = L"\"" + std::wstring(argv[2]) + L"\"";
    for (int i = 3; i < argc; ++i)
        commandLine += L" \"" + std::wstring(argv[i]) + L"\"";
    std::vector<double> times;
    for (int r = 0; r < rounds; ++r) {
        const double ms = OneStart(commandLine);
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
