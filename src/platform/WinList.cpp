#include "platform/WinList.h"

#include <map>
#include <string>

#include "common/win/WideText.h"
#include "platform/DesktopWin.h"

namespace glimra {

namespace {
constexpr int ClassBufferSize = 100; // at most 99 characters
constexpr int TitleBufferSize = 255; // at most 254 characters
} // namespace

// InternalGetWindowText reads the text the system keeps for the window. GetWindowText would
// send WM_GETTEXT to a window of this process and so wait on its thread.
std::string WindowTitle(HWND window) {
    wchar_t buffer[TitleBufferSize] = {};
    const int n = InternalGetWindowText(window, buffer, TitleBufferSize);
    return WideToUtf8(std::wstring_view(buffer, n > 0 ? static_cast<size_t>(n) : 0));
}

std::string WindowClass(HWND window) {
    wchar_t buffer[ClassBufferSize] = {};
    const int n = GetClassNameW(window, buffer, ClassBufferSize);
    return WideToUtf8(std::wstring_view(buffer, n > 0 ? static_cast<size_t>(n) : 0));
}

namespace {

bool HasTitle(HWND window) {
    wchar_t first[2] = {};
    return InternalGetWindowText(window, first, 2) > 0;
}

bool StylePasses(HWND window) {
    return PassesTaskbarTest(static_cast<std::uint32_t>(GetWindowLongPtrW(window, GWL_STYLE)));
}

// The rest of the taskbar's test, for a window known to have a title.
bool IsListedTitledWindow(HWND window) {
    if (GetWindow(window, GW_OWNER) != nullptr)
        return false;
    if (StylePasses(window))
        return true;
    HWND popup = GetLastActivePopup(window);
    return popup != nullptr && IsWindow(popup) && StylePasses(popup);
}

BOOL CALLBACK CollectTopLevel(HWND window, LPARAM param) {
    reinterpret_cast<std::vector<HWND>*>(param)->push_back(window);
    return TRUE;
}

} // namespace

bool PassesTaskbarTest(std::uint32_t style) noexcept {
    if ((style & WS_POPUP) == 0)
        return true;
    return (style & WS_MINIMIZEBOX) != 0 && (style & WS_SYSMENU) != 0 && (style & WS_DISABLED) == 0;
}

bool IsListedWindow(HWND window) {
    return HasTitle(window) && IsListedTitledWindow(window);
}

std::vector<HWND> TopLevelWindows() {
    std::vector<HWND> windows;
    windows.reserve(256);
    EnumWindows(&CollectTopLevel, reinterpret_cast<LPARAM>(&windows));
    return windows;
}

void TWinList::Refresh() {
    std::vector<TWindowEntry> entries;
    std::vector<DWORD> processIds;
    entries.reserve(MaxWindows);
    for (HWND window : TopLevelWindows()) {
        if (static_cast<int>(entries.size()) >= MaxWindows)
            break;
        // Each question about another program's window is a round trip to the system (to the
        // wineserver under Wine): the title is read once, for the test and the entry.
        std::string title = WindowTitle(window);
        if (title.empty() || !IsListedTitledWindow(window))
            continue;
        const DWORD processId = WindowProcessId(reinterpret_cast<WindowHandle>(window));
        TWindowEntry entry;
        entry.handle = reinterpret_cast<WindowHandle>(window);
        entry.className = WindowClass(window);
        entry.exeName = processNames_.ExeName(processId);
        entry.title = std::move(title);
        entries.push_back(std::move(entry));
        processIds.push_back(processId);
    }
    entries_ = std::move(entries);
    processNames_.KeepOnly(processIds);
}

std::string TWinList::Title(HWND window) {
    return WindowTitle(window);
}

// Each question about another program's window is a round trip to the system: the program is
// asked first, once per process, so that only the windows of the programs wanted cost more.
std::vector<TWindowEntry>
TWinList::VisibleWindowsOf(int maxWindows, const std::function<bool(std::string_view)>& ofProgram) {
    std::vector<TWindowEntry> found;
    std::map<DWORD, bool> wanted;
    std::vector<HWND> windows = TopLevelWindows();
    if (static_cast<int>(windows.size()) > maxWindows)
        windows.resize(static_cast<size_t>(maxWindows));
    const DWORD ownProcess = GetCurrentProcessId();
    for (HWND window : windows) {
        const DWORD processId = WindowProcessId(reinterpret_cast<WindowHandle>(window));
        if (processId == 0 || processId == ownProcess)
            continue;
        auto known = wanted.find(processId);
        if (known == wanted.end())
            known = wanted.emplace(processId, ofProgram(processNames_.ExeName(processId))).first;
        if (!known->second || !IsWindowVisible(window))
            continue;
        TWindowEntry entry;
        entry.handle = reinterpret_cast<WindowHandle>(window);
        entry.className = WindowClass(window);
        entry.exeName = processNames_.ExeName(processId);
        entry.title = WindowTitle(window);
        found.push_back(std::move(entry));
    }
    return found;
}

std::vector<TWindowEntry> TWinList::OthersWindows(int maxWindows) {
    std::vector<TWindowEntry> entries;
    std::vector<HWND> windows = TopLevelWindows();
    if (static_cast<int>(windows.size()) > maxWindows)
        windows.resize(static_cast<size_t>(maxWindows));
    entries.reserve(windows.size());
    const DWORD ownProcess = GetCurrentProcessId();
    for (HWND window : windows) {
        const DWORD processId = WindowProcessId(reinterpret_cast<WindowHandle>(window));
        if (processId == 0 || processId == ownProcess)
            continue;
        TWindowEntry entry;
        entry.handle = reinterpret_cast<WindowHandle>(window);
        entry.className = WindowClass(window);
        entry.exeName = processNames_.ExeName(processId);
        entries.push_back(std::move(entry));
    }
    return entries;
}

TWindowEntry TWinList::Identify(HWND window) {
    TWindowEntry entry;
    entry.handle = reinterpret_cast<WindowHandle>(window);
    entry.className = WindowClass(window);
    if (!entry.className.empty())
        entry.exeName =
            processNames_.ExeName(WindowProcessId(reinterpret_cast<WindowHandle>(window)));
    return entry;
}

} // namespace glimra
