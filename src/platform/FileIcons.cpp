#include "platform/FileIcons.h"

#include <shlobj.h>
#include <tlhelp32.h>

#include "common/Text.h"
#include "common/win/WideText.h"

namespace glimra {

std::wstring ExecutablePathOf(DWORD processId) {
    TKernelHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
    if (!process)
        return {};
    wchar_t path[MAX_PATH * 2];
    DWORD size = static_cast<DWORD>(std::size(path));
    if (!QueryFullProcessImageNameW(process.get(), 0, path, &size))
        return {};
    return std::wstring(path, size);
}

std::map<std::string, std::wstring> RunningExecutablePaths() {
    std::map<std::string, std::wstring> paths;
    TKernelHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot)
        return paths;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32FirstW(snapshot.get(), &entry); more;
         more = Process32NextW(snapshot.get(), &entry)) {
        const std::string name = FoldAscii(WideToUtf8(entry.szExeFile));
        if (paths.contains(name))
            continue;
        if (std::wstring path = ExecutablePathOf(entry.th32ProcessID); !path.empty())
            paths.emplace(name, std::move(path));
    }
    return paths;
}

std::wstring ExpandedPath(std::string_view pathWithVariables) {
    const std::wstring source = Utf8ToWide(pathWithVariables);
    wchar_t expanded[MAX_PATH * 2];
    const DWORD length = ExpandEnvironmentStringsW(source.c_str(), expanded,
                                                   static_cast<DWORD>(std::size(expanded)));
    if (length == 0 || length > std::size(expanded))
        return {};
    std::wstring path(expanded);
    // A variable that is not set stays as it was written.
    return path.find(L'%') == std::wstring::npos ? path : std::wstring();
}

TIconHolder FileIcon(const std::wstring& path, int size) {
    if (path.empty() || GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES)
        return TIconHolder();
    HICON icon = nullptr;
    const UINT sizes = MAKELONG(size, size);
    if (SHDefExtractIconW(path.c_str(), 0, 0, &icon, nullptr, sizes) != S_OK)
        return TIconHolder();
    return TIconHolder(icon);
}

// A shared system icon must not be destroyed: the copy is ours.
TIconHolder PlainProgramIcon(int size) {
    const HANDLE shared = LoadImageW(nullptr, IDI_APPLICATION, IMAGE_ICON, 0, 0, LR_SHARED);
    if (!shared)
        return TIconHolder();
    return TIconHolder(static_cast<HICON>(CopyImage(shared, IMAGE_ICON, size, size, 0)));
}

} // namespace glimra
