#include "platform/WinList.h"

#include <map>
#include <string>
#include <windows.h>
#include <tlhelp32.h>

#include "common/win/WideText.h"
#include "common/win/Handles.h"

namespace glimra {

namespace {

constexpr int ClassBufferSize = 100; // at most 99 characters
constexpr int TitleBufferSize = 255; // at most 254 characters

HWND ToHwnd(WindowHandle handle) noexcept {
    return reinterpret_cast<HWND>(handle);
}

std::string WindowTitle(HWND window) {
    wchar_t buffer[TitleBufferSize] = {};
    const int n = GetWindowTextW(window, buffer, TitleBufferSize);
    return WideToUtf8(std::wstring_view(buffer, n > 0 ? static_cast<size_t>(n) : 0));
}

std::string WindowClass(HWND window) {
    wchar_t buffer[ClassBufferSize] = {};
    const int n = GetClassNameW(window, buffer, ClassBufferSize);
    return WideToUtf8(std::wstring_view(buffer, n > 0 ? static_cast<size_t>(n) : 0));
}

bool HasTitle(HWND window) {
    wchar_t first[2] = {};
    return GetWindowTextW(window, first, 2) > 0;
}

bool StylePasses(HWND window) {
    return PassesTaskbarTest(static_cast<std::uint32_t>(GetWindowLongPtrW(window, GWL_STYLE)));
}

// An application window that shows a modal dialog is disabled; its last active popup then
// stands for it.
bool IsListed(HWND window) {
    if (!HasTitle(window) || GetWindow(window, GW_OWNER) != nullptr)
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

std::vector<WindowHandle> ListedWindows(const std::vector<HWND>& topLevel) {
    std::vector<WindowHandle> handles;
    handles.reserve(TWinList::MaxWindows);
    for (HWND window : topLevel) {
        if (static_cast<int>(handles.size()) >= TWinList::MaxWindows)
            break;
        if (IsListed(window))
            handles.push_back(reinterpret_cast<WindowHandle>(window));
    }
    return handles;
}

std::string FileNameOnly(const wchar_t* path) {
    std::wstring_view name(path);
    const size_t slash = name.find_last_of(L"\\/");
    if (slash != std::wstring_view::npos)
        name.remove_prefix(slash + 1);
    return WideToUtf8(name);
}

// One snapshot serves the whole rebuild, so every entry sees the same moment.
std::map<DWORD, std::string> ProcessExeNames() {
    std::map<DWORD, std::string> names;
    TKernelHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot)
        return names;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32FirstW(snapshot.get(), &entry); more;
         more = Process32NextW(snapshot.get(), &entry))
        names[entry.th32ProcessID] = FileNameOnly(entry.szExeFile);
    return names;
}

} // namespace

bool PassesTaskbarTest(std::uint32_t style) noexcept {
    if ((style & WS_POPUP) == 0)
        return true;
    return (style & WS_MINIMIZEBOX) != 0 && (style & WS_SYSMENU) != 0 && (style & WS_DISABLED) == 0;
}

std::uint32_t HandleSum(const std::vector<WindowHandle>& handles) noexcept {
    std::uint32_t sum = 0;
    for (WindowHandle handle : handles)
        sum += static_cast<std::uint32_t>(handle);
    return sum;
}

void TWinList::Refresh() {
    // The quick look: the desktop's windows in order. It can only be the same when no window
    // came, went or moved, and then nothing below could turn out differently. Under Wine it
    // costs a tenth of EnumWindows, which matters at the watcher's rate.
    std::vector<HWND> desktop;
    desktop.reserve(lastDesktop_.size() + 16);
    EnumDesktopWindows(nullptr, &CollectTopLevel, reinterpret_cast<LPARAM>(&desktop));
    if (lastSum_ && !desktop.empty() && desktop == lastDesktop_)
        return;
    lastDesktop_ = std::move(desktop);
    std::vector<HWND> topLevel;
    topLevel.reserve(lastDesktop_.size());
    EnumWindows(&CollectTopLevel, reinterpret_cast<LPARAM>(&topLevel));
    const std::vector<WindowHandle> handles = ListedWindows(topLevel);
    const std::uint32_t sum = HandleSum(handles);
    if (lastSum_ == sum)
        return;
    lastSum_ = sum;
    Rebuild(handles);
}

void TWinList::Rebuild(const std::vector<WindowHandle>& handles) {
    std::map<DWORD, std::string> exeNames =
        lookup_ == TExeLookup::kOneSnapshot ? ProcessExeNames() : std::map<DWORD, std::string>{};
    entries_.clear();
    entries_.reserve(handles.size());
    for (WindowHandle handle : handles) {
        HWND window = ToHwnd(handle);
        DWORD pid = 0;
        GetWindowThreadProcessId(window, &pid);
        if (lookup_ == TExeLookup::kSnapshotPerWindow)
            exeNames = ProcessExeNames();
        TWindowEntry entry;
        entry.handle = handle;
        entry.className = WindowClass(window);
        const auto found = exeNames.find(pid);
        if (found != exeNames.end())
            entry.exeName = found->second;
        entry.title = WindowTitle(window);
        entries_.push_back(std::move(entry));
    }
}

} // namespace glimra
