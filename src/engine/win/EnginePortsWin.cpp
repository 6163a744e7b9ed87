/*
 * Carries the engine's window requests to the platform's Win32 functions and turns the answers
 * into the engine's own types. TWinDesktop keeps no state beyond a reference to the window list.
 * TWinWindowWatch keeps a listener and two event hooks: Listen puts the hooks up or takes them
 * down together, and Report turns a raw event into a call of the listener.
 */
#include "engine/win/EnginePortsWin.h"

namespace glimra {

namespace {
HWND ToHwnd(WindowHandle handle) noexcept {
    // WindowHandle is as wide as a pointer, so the value survives the trip to an integer and back.
    return reinterpret_cast<HWND>(handle);
}
} // namespace

// Every command is given, even a hide to a window that looks hidden already: an earlier
// command may still wait in its queue (hide, minimize, hide), and skipping the last one would
// leave the window as the one before it left it.
void TWinDesktop::ShowWindow(WindowHandle handle, TShowCommand command) {
    ShowWindowCommand(handle, static_cast<int>(command));
}

void TWinDesktop::RaiseWindow(WindowHandle handle) {
    // The qualifier matters: inside the method the plain name finds the method itself, which would
    // then call itself without end.
    glimra::RaiseWindow(handle);
}

void TWinDesktop::Activate(WindowHandle handle) {
    ActivateWindow(handle);
}

std::optional<TWindowShowState> TWinDesktop::OnScreenAs(WindowHandle handle) const {
    switch (WindowSizing(handle)) {
    case TWindowSizing::kOffScreen:
        return std::nullopt;
    case TWindowSizing::kMaximized:
        return TWindowShowState::kMaximized;
    case TWindowSizing::kMinimized:
        return TWindowShowState::kMinimized;
    case TWindowSizing::kNormal:
        break;
    }
    // kNormal leaves the switch for this return, so the function has a result on every path.
    return TWindowShowState::kNormal;
}

std::vector<WindowHandle> TWinDesktop::StackingOrder() const {
    std::vector<WindowHandle> order;
    for (HWND window : TopLevelWindows())
        order.push_back(reinterpret_cast<WindowHandle>(window));
    return order;
}

std::optional<WindowHandle> TWinDesktop::FocusedWindow() const {
    const WindowHandle focused = ForegroundWindowHandle();
    // A zero handle means no window, and the caller gets nullopt instead of a handle it might pass
    // on.
    return focused == 0 ? std::nullopt : std::optional(focused);
}

TWindowEntry TWinDesktop::Identify(WindowHandle handle) {
    return list_.Identify(ToHwnd(handle));
}

std::optional<TPoint> TWinDesktop::CursorPos() const {
    return glimra::CursorPos();
}

std::optional<TProcessIdentity> TWinDesktop::WindowProcess(WindowHandle handle) const {
    const std::uint32_t processId = WindowProcessId(handle);
    if (processId == 0)
        return std::nullopt;
    // Windows gives the id of an ended process to later ones. The start time tells them apart, so
    // without it there is no identity to return.
    const std::optional<std::uint64_t> started = ProcessStartTime(processId);
    if (!started)
        return std::nullopt;
    return TProcessIdentity{processId, *started};
}

void TWinDesktop::OpenWebPage(const std::string& url) {
    glimra::OpenWebPage(url);
}

void TWinDesktop::StartProgram(const std::string& path) {
    ShellOpen(path, "");
}

void TWinWindowWatch::Listen(TListener listener) {
    listener_ = std::move(listener);
    // An empty listener ends the watch, and dropping the hooks stops the events at their source.
    if (!listener_) {
        lifeHook_.reset();
        nameHook_.reset();
        return;
    }
    // Captures the object and not the listener, so a second Listen swaps the listener while the
    // hooks stay up.
    auto report = [this](DWORD event, HWND window) { Report(event, window); };
    // Create, destroy and show are neighbours (0x8000 to 0x8002), so one range covers them; the
    // name change (0x800C) needs a hook of its own.
    if (!lifeHook_)
        lifeHook_ = std::make_unique<TWinEventHook>(EVENT_OBJECT_CREATE, EVENT_OBJECT_SHOW, report);
    if (!nameHook_)
        nameHook_ = std::make_unique<TWinEventHook>(EVENT_OBJECT_NAMECHANGE,
                                                    EVENT_OBJECT_NAMECHANGE, report);
}

void TWinWindowWatch::Report(DWORD event, HWND window) {
    const auto handle = reinterpret_cast<WindowHandle>(window);
    // Calling an empty std::function would throw.
    if (!listener_)
        return;
    // Must come before the top-level test, which needs a living window. The listener may therefore
    // hear of handles it never knew; the new-window watcher's Forget then removes nothing.
    if (event == EVENT_OBJECT_DESTROY) {
        listener_(TWindowEvent::kDestroyed, handle); // no longer anywhere to ask
        return;
    }
    if (!IsTopLevelWindow(handle))
        return;
    if (event == EVENT_OBJECT_CREATE)
        listener_(TWindowEvent::kCreated, handle);
    else if (event == EVENT_OBJECT_SHOW)
        listener_(TWindowEvent::kShown, handle);
    else if (event == EVENT_OBJECT_NAMECHANGE)
        listener_(TWindowEvent::kRenamed, handle);
}

// Our own windows are none of the watcher's business, as the hooks skip their events.
std::vector<TWindowEntry> TWinWindowWatch::TopLevelWindows() {
    return list_.OthersWindows(TDesktopPort::kMaxTopLevelWindows);
}

TWindowEntry TWinWindowWatch::Identify(WindowHandle handle) {
    return list_.Identify(ToHwnd(handle));
}

std::string TWinWindowWatch::Title(WindowHandle handle) {
    return list_.Title(ToHwnd(handle));
}

TWindowState TWinWindowWatch::State(WindowHandle handle) {
    switch (WindowVisibility(handle)) {
    case TWindowVisibility::kGone:
        return TWindowState::kGone;
    case TWindowVisibility::kHidden:
        return TWindowState::kHidden;
    case TWindowVisibility::kVisible:
        return TWindowState::kVisible;
    }
    // A value outside the enum counts as gone, which makes the new-window watcher drop the window.
    return TWindowState::kGone;
}

bool TWinWindowWatch::IsListed(WindowHandle handle) {
    return IsListedWindow(ToHwnd(handle));
}

} // namespace glimra
