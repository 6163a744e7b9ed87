// How soon the new-window watcher puts a chat window down while the windows are hidden. Run as
// a copy named msnmsgr.exe: it opens MSN chat windows (class IMWindowClass) and measures
//   new:   from the window's creation (shown at once) until it is hidden,
//   again: from its program showing it again until it is hidden again (no event under Wine:
//          the watcher's periodic check),
// taking its own messages all the while, as a program does, so that the watcher's commands run.
// With --popup, run as a copy named like a program on the program list, it opens pop-ups without
// caption instead (WS_POPUP, no title), as a messenger opens its new-message note.
//   msnmsgr.exe rounds [--popup]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr double kGiveUpMs = 2000;

double Now() {
    LARGE_INTEGER frequency, now;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&now);
    return 1000.0 * static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

void TakeMessages() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&message);
}

// Milliseconds from start until the window is hidden; kGiveUpMs when it never is.
double UntilHidden(HWND window, double start) {
    while (IsWindowVisible(window)) {
        if (Now() - start > kGiveUpMs)
            return kGiveUpMs;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_ALLINPUT);
        TakeMessages();
    }
    return Now() - start;
}

void Settle(double ms) {
    const double end = Now() + ms;
    while (Now() < end) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
        TakeMessages();
    }
}

void Print(const char* what, std::vector<double> times) {
    std::sort(times.begin(), times.end());
    std::printf("%s: median %6.1f ms, max %6.1f ms (%zu windows)\n", what, times[times.size() / 2],
                times.back(), times.size());
}

} // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    const bool popUp = argc > 2 && std::string(argv[2]) == "--popup";
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = &DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = popUp ? L"BenchPopUp" : L"IMWindowClass";
    const DWORD style = popUp ? WS_POPUP | WS_BORDER : WS_OVERLAPPEDWINDOW;
    RegisterClassExW(&wc);
    std::vector<double> created, again, ownShow;
    for (int r = 0; r < rounds; ++r) {
        const std::wstring title = popUp ? L"" : L"latency chat " + std::to_wstring(r);
        const double start = Now();
        HWND window = CreateWindowExW(0, wc.lpszClassName, title.c_str(), style, 100 + 10 * r, 100,
                                      300, 200, nullptr, nullptr, wc.hInstance, nullptr);
        ShowWindow(window, popUp ? SW_SHOWNOACTIVATE : SW_SHOWNORMAL);
        ownShow.push_back(Now() - start);
        created.push_back(UntilHidden(window, start));
        Settle(150);
        const double shown = Now();
        ShowWindow(window, popUp ? SW_SHOWNOACTIVATE : SW_SHOWNORMAL);
        again.push_back(UntilHidden(window, shown));
        DestroyWindow(window);
        Settle(100);
    }
    Print("new", created);
    Print("  of which its own CreateWindow and ShowWindow", ownShow);
    Print("again", again);
    return 0;
}
