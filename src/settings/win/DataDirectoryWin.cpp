// Gathers the facts for the data directory on Windows.
#include <shlobj.h>
#include <windows.h>

#include "common/win/ExecutablePath.h"
#include "common/win/Handles.h"
#include "common/win/WideText.h"
#include "settings/DataDirectory.h"

namespace glimra {
namespace {

std::string EnvironmentValue(const wchar_t* name) {
    wchar_t buffer[1024];
    const DWORD n = GetEnvironmentVariableW(name, buffer, static_cast<DWORD>(std::size(buffer)));
    return n > 0 && n < std::size(buffer) ? WideToUtf8(std::wstring_view(buffer, n))
                                          : std::string();
}

// GetSystemDirectoryW or GetSystemWow64DirectoryW; empty where there is none.
std::string SystemDirectoryFrom(UINT (*WINAPI get)(LPWSTR, UINT)) {
    wchar_t buffer[MAX_PATH];
    const UINT n = get(buffer, MAX_PATH);
    return n > 0 && n < MAX_PATH ? WideToUtf8(std::wstring_view(buffer, n)) : std::string();
}

// Only trying tells: rights, virtualisation and read-only media all decide it.
bool DirectoryWritable(const std::string& directory) {
    const std::wstring probe = Utf8ToWide(directory + "\\Ostrel.write-test");
    const TKernelHandle file(CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                         FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE,
                                         nullptr));
    return static_cast<bool>(file);
}

std::string KnownFolder(int csidl) {
    wchar_t buffer[MAX_PATH];
    if (FAILED(SHGetFolderPathW(nullptr, csidl, nullptr, 0, buffer)))
        return {};
    return WideToUtf8(buffer);
}

std::string UserDataDirectory() {
    const std::string appData = KnownFolder(CSIDL_APPDATA | CSIDL_FLAG_CREATE);
    return appData.empty() ? std::string() : appData + "\\Glimra";
}

// A 32-bit program writing into the system directory lands in the 32-bit one on 64-bit
// Windows; without a manifest and without the right to write there, its writes land in the
// user's virtual store, under the path the program asked for (or the redirected one).
std::vector<std::string> RedirectedSystemDirectories(const std::string& systemDirectory) {
    std::vector<std::string> directories;
    const std::string wow64 = SystemDirectoryFrom(&GetSystemWow64DirectoryW);
    if (!wow64.empty())
        directories.push_back(wow64);
    const std::string store = KnownFolder(CSIDL_LOCAL_APPDATA);
    if (store.empty())
        return directories;
    for (const std::string& asked : {systemDirectory, wow64}) {
        // "C:\Windows\System32" is kept as "<store>\VirtualStore\Windows\System32".
        if (asked.size() > 2 && asked[1] == ':')
            directories.push_back(store + "\\VirtualStore" + asked.substr(2));
    }
    return directories;
}

TDataDirectoryChoice GatherChoice() {
    TDataDirectoryFacts facts;
    facts.overrideDirectory = EnvironmentValue(L"GLIMRA_DATA_DIR");
    if (facts.overrideDirectory.empty()) {
        facts.systemDirectory = SystemDirectoryFrom(&GetSystemDirectoryW);
        facts.systemDirectoryWritable = DirectoryWritable(facts.systemDirectory);
        if (!facts.systemDirectoryWritable)
            facts.userDirectory = UserDataDirectory();
        facts.redirectedSystemDirectories = RedirectedSystemDirectories(facts.systemDirectory);
    }
    return ChooseDataDirectory(facts);
}

// Decided once per run: the answer cannot change while the program runs, and the write probe
// would otherwise touch the system directory at every save, which happens inside each hide.
const TDataDirectoryChoice& CurrentChoice() {
    static const TDataDirectoryChoice choice = GatherChoice();
    return choice;
}

// Files no earlier installation had: nothing to carry over, but the folder made again all the
// same.
std::string OwnDataFilePath(const char* fileName) {
    return DataFilePath({CurrentChoice().directory, {}}, fileName);
}

} // namespace

std::string OptionsFilePath() {
    return DataFilePath(CurrentChoice(), kOptionsFileName);
}
std::string ProgramListFilePath() {
    return DataFilePath(CurrentChoice(), kProgramListFileName);
}
std::string TitleListFilePath() {
    return DataFilePath(CurrentChoice(), kTitleListFileName);
}
std::string DiagnosticLogFilePath() {
    return OwnDataFilePath(kDiagnosticLogFileName);
}
std::string HiddenRecordFilePath() {
    return OwnDataFilePath(kHiddenRecordFileName);
}

std::string ConfigFilePath() {
    return ExecutableDirectory() + "\\Config.ini";
}

} // namespace glimra
