#include "platform/DesktopWin.h"

#include <windows.h>
#include <shellapi.h>

#include "common/WebAddress.h"
#include "common/win/Handles.h"
#include "common/win/WideText.h"

namespace glimra {

namespace {
HWND ToHwnd(WindowHandle handle) noexcept {
    return reinterpret_cast<HWND>(handle);
}

// The shell reports a start as a value above 32.
bool ShellOpenStarted(const std::string& file, const std::string& parameters) {
    const std::wstring wideFile = Utf8ToWide(file);
    const std::wstring wideParameters = Utf8ToWide(parameters);
    const HINSTANCE result = ShellExecuteW(
        nullptr, L"open", wideFile.c_str(),
        wideParameters.empty() ? nullptr : wideParameters.c_str(), nullptr, SW_SHOWNORMAL);
    return reinterpret_cast<INT_PTR>(result) > 32;
}
} // namespace

void ShowWindowCommand(WindowHandle handle, int command) {
    ShowWindowAsync(ToHwnd(handle), command);
}

void RaiseWindow(WindowHandle handle) {
    SetWindowPos(ToHwnd(handle), HWND_TOP, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_ASYNCWINDOWPOS);
}

// Does not wait for the window's program either: the activation is queued to its thread, after
// the commands given to it before.
void ActivateWindow(WindowHandle handle) {
    SetForegroundWindow(ToHwnd(handle));
}

// One read of the style instead of IsWindowVisible, IsIconic and IsZoomed: each is a round trip
// to the system. A window that is gone has no style bits.
TWindowSizing WindowSizing(WindowHandle handle) {
    const auto style = GetWindowLongPtrW(ToHwnd(handle), GWL_STYLE);
    if ((style & WS_VISIBLE) == 0)
        return TWindowSizing::kOffScreen;
    if ((style & WS_MINIMIZE) != 0)
        return TWindowSizing::kMinimized;
    return (style & WS_MAXIMIZE) != 0 ? TWindowSizing::kMaximized : TWindowSizing::kNormal;
}

WindowHandle ForegroundWindowHandle() {
    return reinterpret_cast<WindowHandle>(GetForegroundWindow());
}

TWindowVisibility WindowVisibility(WindowHandle handle) {
    // Every live top-level window has some style bit (the system adds WS_CLIPSIBLINGS), so a
    // zero asks for the one further query.
    const auto style = GetWindowLongPtrW(ToHwnd(handle), GWL_STYLE);
    if (style == 0 && !IsWindow(ToHwnd(handle)))
        return TWindowVisibility::kGone;
    return (style & WS_VISIBLE) != 0 ? TWindowVisibility::kVisible : TWindowVisibility::kHidden;
}

bool IsTopLevelWindow(WindowHandle handle) {
    return GetAncestor(ToHwnd(handle), GA_PARENT) == GetDesktopWindow();
}

std::optional<TPoint> CursorPos() {
    POINT point{};
    if (!GetCursorPos(&point))
        return std::nullopt;
    return TPoint{static_cast<int>(point.x), static_cast<int>(point.y)};
}

void ShellOpen(const std::string& file, const std::string& parameters) {
    ShellOpenStarted(file, parameters);
}

// Internet Explorer is asked for by name, as earlier versions did; where it cannot be started
// (current Windows has retired it), the user's default browser shows the page instead.
void OpenWebPage(const std::string& url) {
    const std::optional<std::string> address = WebAddressToOpen(url);
    if (!address)
        return;
    if (!ShellOpenStarted("iexplore", *address))
        ShellOpenStarted(*address, "");
}

void OpenWebPageInDefaultBrowser(const std::string& url) {
    if (const std::optional<std::string> address = WebAddressToOpen(url))
        ShellOpenStarted(*address, "");
}

std::uint32_t WindowProcessId(WindowHandle handle) {
    DWORD processId = 0;
    if (!GetWindowThreadProcessId(ToHwnd(handle), &processId))
        return 0;
    return processId;
}

std::optional<std::uint64_t> ProcessStartTime(std::uint32_t processId) {
    const TKernelHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
    FILETIME created{}, exited{}, kernel{}, user{};
    if (!process || !GetProcessTimes(process.get(), &created, &exited, &kernel, &user))
        return std::nullopt;
    return (static_cast<std::uint64_t>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
}

} // namespace glimra
