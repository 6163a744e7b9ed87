/*
 * Takes a snapshot of the visible top-level windows with their class, title and owning executable,
 * and fetches an executable's icon. ReadOnScreenWindows looks up other processes through
 * ProcessFileOf and keeps the answers for the length of one call. The path it reports is in the
 * form that ExtractExecutableIcon takes.
 */
#include "settings/win/OnScreenWindows.h"

#include <map>
#include <shlobj.h>

#include "common/win/Handles.h"
#include "common/win/WideText.h"
#include "platform/FileIcons.h"
#include "platform/WinList.h"

namespace glimra {

namespace {

struct TProcessFile {
    std::string path;
    std::string name;
};

// Splits at the last separator of either kind: C:\Tools\a.exe gives the name a.exe. A path without
// one is its own name, so an empty path gives two empty strings.
TProcessFile ProcessFileOf(DWORD processId) {
    const std::wstring path = ExecutablePathOf(processId);
    const size_t slash = path.find_last_of(L"\\/");
    const std::wstring_view name = slash == std::wstring::npos
                                       ? std::wstring_view(path)
                                       : std::wstring_view(path).substr(slash + 1);
    return {WideToUtf8(path), WideToUtf8(name)};
}

} // namespace

std::vector<TOnScreenWindow> ReadOnScreenWindows() {
    const DWORD ourProcess = GetCurrentProcessId();
    // Many windows share a process; each process is asked once.
    std::map<DWORD, TProcessFile> files;
    std::vector<TOnScreenWindow> windows;
    for (HWND handle : TopLevelWindows()) {
        // Hidden windows are never stored, so they do not count towards this limit.
        if (windows.size() == kMaxReadWindows)
            break;
        TOnScreenWindow window;
        window.visible = IsWindowVisible(handle) != FALSE;
        if (!window.visible)
            continue; // nothing is offered of a hidden window; spares the process query
        DWORD processId = 0;
        GetWindowThreadProcessId(handle, &processId);
        window.ours = processId == ourProcess;
        window.toolWindow = (GetWindowLongPtrW(handle, GWL_EXSTYLE) & WS_EX_TOOLWINDOW) != 0;
        window.className = WindowClass(handle);
        window.title = WindowTitle(handle);
        // Our own windows stay in the result, marked by the ours flag, but get no executable name
        // or path.
        if (!window.ours) {
            auto known = files.find(processId);
            if (known == files.end())
                known = files.emplace(processId, ProcessFileOf(processId)).first;
            window.exeName = known->second.name;
            window.exePath = known->second.path;
        }
        windows.push_back(std::move(window));
    }
    return windows;
}

HICON ExtractExecutableIcon(const std::string& exePath, int size) {
    if (exePath.empty())
        return nullptr;
    const std::wstring path = Utf8ToWide(exePath);
    // The result below must be exactly S_OK: S_FALSE would also pass SUCCEEDED, though it brings
    // no icon.
    HICON icon = nullptr;
    // The file's first icon group, at the size asked for or the nearest the file holds.
    if (SHDefExtractIconW(path.c_str(), 0, 0, &icon, nullptr, MAKELONG(size, size)) != S_OK)
        return nullptr;
    return icon;
}

} // namespace glimra
