// The floor under the new-window watcher's CPU time: a bare timer at the system's shortest
// period that takes the cheapest look at the desktop's windows on every tick (the look the
// window list takes first) and does nothing else.
//   WatchFloor.exe seconds
#include <windows.h>

#include <cstdlib>
#include <vector>

namespace {
BOOL CALLBACK Collect(HWND window, LPARAM handles) {
    reinterpret_cast<std::vector<HWND>*>(handles)->push_back(window);
    return TRUE;
}
} // namespace

int main(int argc, char** argv) {
    const DWORD seconds = argc > 1 ? static_cast<DWORD>(std::atoi(argv[1])) : 15;
    SetTimer(nullptr, 0, 1, nullptr);
    std::vector<HWND> handles;
    const DWORD start = GetTickCount();
    MSG message;
    while (GetTickCount() - start < seconds * 1000 && GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (message.message != WM_TIMER)
            continue;
        handles.clear();
        EnumDesktopWindows(nullptr, &Collect, reinterpret_cast<LPARAM>(&handles));
    }
    return 0;
}
