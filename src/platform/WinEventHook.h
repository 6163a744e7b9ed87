#pragma once
// Window events of other programs, as the system reports them out of context: it queues each
// event to the thread that installed the hook, and that thread's message loop delivers it.
// Nothing runs while nothing happens, where a timer would wake the program for nothing.
#include <functional>
#include <windows.h>

#include "common/win/Handles.h"

namespace glimra {

class TWinEventHook {
public:
    using THandler = std::function<void(DWORD event, HWND window)>;

    // Reports the events eventMin..eventMax of every other process that concern a window as a
    // whole (never its caret, cursor or scroll bars). An event may name a window that has gone
    // since. The handler runs inside the application's error guard.
    TWinEventHook(DWORD eventMin, DWORD eventMax, THandler handler);
    ~TWinEventHook();
    TWinEventHook(const TWinEventHook&) = delete;
    TWinEventHook& operator=(const TWinEventHook&) = delete;

    // False when the system refused the hook.
    explicit operator bool() const noexcept { return static_cast<bool>(hook_); }

private:
    static void CALLBACK Deliver(HWINEVENTHOOK hook, DWORD event, HWND window, LONG object,
                                 LONG child, DWORD thread, DWORD time);

    THandler handler_;
    TWinEventHookHolder hook_;
};

} // namespace glimra
