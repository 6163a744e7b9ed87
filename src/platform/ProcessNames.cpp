#include "platform/ProcessNames.h"

#include <algorithm>
#include <tlhelp32.h>

#include "common/win/WideText.h"

namespace glimra {

namespace {

std::string FileNameOnly(std::wstring_view path) {
    const size_t slash = path.find_last_of(L"\\/");
    if (slash != std::wstring_view::npos)
        path.remove_prefix(slash + 1);
    return WideToUtf8(path);
}

std::string ImageFileName(HANDLE process) {
    wchar_t path[MAX_PATH * 2];
    DWORD size = static_cast<DWORD>(std::size(path));
    if (!QueryFullProcessImageNameW(process, 0, path, &size))
        return {};
    return FileNameOnly(std::wstring_view(path, size));
}

std::map<DWORD, std::string> SnapshotExeNames() {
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

std::string TProcessNames::ExeName(DWORD processId) {
    if (const auto found = known_.find(processId); found != known_.end())
        return found->second.exeName;
    TKernelHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
    std::string name = process ? ImageFileName(process.get()) : std::string();
    if (name.empty())
        return FromSnapshot(processId);
    known_.emplace(processId, TKnownProcess{std::move(process), name});
    return name;
}

// Without a handle the id cannot be held, so the name is never kept past this list.
std::string TProcessNames::FromSnapshot(DWORD processId) {
    if (!snapshot_)
        snapshot_ = SnapshotExeNames();
    const auto found = snapshot_->find(processId);
    return found != snapshot_->end() ? found->second : std::string();
}

void TProcessNames::KeepOnly(const std::vector<DWORD>& processIds) {
    std::erase_if(known_, [&](const auto& item) {
        return std::find(processIds.begin(), processIds.end(), item.first) == processIds.end();
    });
    snapshot_.reset();
}

} // namespace glimra
