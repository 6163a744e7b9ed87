#include "platform/WinEventHook.h"

#include <string>

#include <map>

#include "platform/ErrorGuard.h"

namespace glimra {

namespace {

// The system's callback carries no context: the holders are found by their hook. Events are
// delivered on the one thread that installed them, so no lock is needed.
std::map<HWINEVENTHOOK, TWinEventHook*>& Installed() {
    static std::map<HWINEVENTHOOK, TWinEventHook*> installed;
    return installed;
}

} // namespace

TWinEventHook::TWinEventHook(DWORD eventMin, DWORD eventMax, THandler handler)
    : handler_(std::move(handler)),
      hook_(SetWinEventHook(eventMin, eventMax, nullptr, &TWinEventHook::Deliver, 0, 0,
                            WINEVENT_OUTOFCONTEXT | WINEVENT_SKIPOWNPROCESS)) {
    if (hook_)
        Installed()[hook_.get()] = this;
}

TWinEventHook::~TWinEventHook() {
    if (hook_)
        Installed().erase(hook_.get());
}

void CALLBACK TWinEventHook::Deliver(HWINEVENTHOOK hook, DWORD event, HWND window, LONG object,
                                     LONG child, DWORD, DWORD) {
    if (window == nullptr || object != OBJID_WINDOW || child != CHILDID_SELF)
        return;
    // An event queued before its hook was removed may still arrive.
    const auto found = Installed().find(hook);
    if (found == Installed().end() || !found->second->handler_)
        return;
    // A copy: the handler may remove its own hook.
    const THandler handler = found->second->handler_;
    RunGuarded([&] { handler(event, window); },
               [&] { return "window event " + std::to_string(event); });
}

} // namespace glimra
