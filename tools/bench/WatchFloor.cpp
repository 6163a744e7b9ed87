// The floor under Ostrel's CPU time while the windows are hidden: a bare program that installs
// the same window-event hooks as the new-window watcher and otherwise only waits for messages;
// with a period, it also runs a timer at that period that does nothing.
//   WatchFloor.exe seconds [periodMs]
#include <windows.h>

#include <cstdlib>

namespace {
void CALLBACK Ignore(HWINEVENTHOOK, DWORD, HWND, LONG, LONG, DWORD, DWORD) {}

HWINEVENTHOOK Hook(DWORD eventMin, DWORD eventMax) {
    return SetWinEventHook(eventMin, eventMax, nullptr, &Ignore, 0, 0,
                           WINEVENT_OUTOFCONTEXT | WINEVENT_SKIPOWNPROCESS);
}
} // namespace

int main(int argc, char** argv) {
    const DWORD seconds = argc > 1 ? static_cast<DWORD>(std::atoi(argv[1])) : 15;
    const UINT period = argc > 2 ? static_cast<UINT>(std::atoi(argv[2])) : 0;
    HWINEVENTHOOK life = Hook(EVENT_OBJECT_CREATE, EVENT_OBJECT_SHOW);
    HWINEVENTHOOK name = Hook(EVENT_OBJECT_NAMECHANGE, EVENT_OBJECT_NAMECHANGE);
    if (period > 0)
        SetTimer(nullptr, 0, period, nullptr);
    // The program's end comes as a timer message too, so the loop needs no clock of its own.
    const UINT_PTR end = SetTimer(nullptr, 0, seconds * 1000, nullptr);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0)
        if (message.message == WM_TIMER && message.wParam == end)
            break;
    UnhookWinEvent(life);
    UnhookWinEvent(name);
    return 0;
}
