#include "platform/DesktopWin.h"

#include <windows.h>
#include <shellapi.h>

#include "common/win/Handles.h"
#include "common/win/WideText.h"

namespace glimra {

namespace {
HWND ToHwnd(WindowHandle handle) noexcept {
    return reinterpret_cast<HWND>(handle);
}
} // namespace

void ShowWindowCommand(WindowHandle handle, int command) {
    ShowWindowAsync(ToHwnd(handle), command);
}

void RaiseWindow(WindowHandle handle) {
    SetWindowPos(ToHwnd(handle), HWND_TOP, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_ASYNCWINDOWPOS);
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
    const std::wstring wideFile = Utf8ToWide(file);
    const std::wstring wideParameters = Utf8ToWide(parameters);
    ShellExecuteW(nullptr, L"open", wideFile.c_str(),
                  wideParameters.empty() ? nullptr : wideParameters.c_str(), nullptr,
                  SW_SHOWNORMAL);
}

void OpenWebPage(const std::string& url) {
    ShellOpen("iexplore", url);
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
