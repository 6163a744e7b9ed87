#include "platform/DesktopWin.h"

#include <windows.h>
#include <shellapi.h>

#include "common/win/Handles.h"
#include "common/win/WideText.h"

namespace glimra {

void ShowWindowCommand(WindowHandle handle, int command) {
    ShowWindow(reinterpret_cast<HWND>(handle), command);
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
    if (!GetWindowThreadProcessId(reinterpret_cast<HWND>(handle), &processId))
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
