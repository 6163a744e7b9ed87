// Gathers the facts for the data directory on Windows.
#include <shlobj.h>
#include <windows.h>

#include "common/win/WideText.h"
#include "common/win/Handles.h"
#include "settings/DataDirectory.h"

namespace glimra {
namespace {

std::string EnvironmentValue(const wchar_t* name) {
    wchar_t buffer[1024];
    const DWORD n = GetEnvironmentVariableW(name, buffer, static_cast<DWORD>(std::size(buffer)));
    return n > 0 && n < std::size(buffer) ? WideToUtf8(std::wstring_view(buffer, n))
                                          : std::string();
}

std::string SystemDirectory() {
    wchar_t buffer[MAX_PATH];
    const UINT n = GetSystemDirectoryW(buffer, MAX_PATH);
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

std::string UserDataDirectory() {
    wchar_t buffer[MAX_PATH];
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0, buffer)))
        return {};
    const std::wstring directory = std::wstring(buffer) + L"\\Glimra";
    CreateDirectoryW(directory.c_str(), nullptr);
    return WideToUtf8(directory);
}

TDataDirectoryChoice GatherChoice() {
    TDataDirectoryFacts facts;
    facts.overrideDirectory = EnvironmentValue(L"GLIMRA_DATA_DIR");
    if (facts.overrideDirectory.empty()) {
        facts.systemDirectory = SystemDirectory();
        facts.systemDirectoryWritable = DirectoryWritable(facts.systemDirectory);
        if (!facts.systemDirectoryWritable)
            facts.userDirectory = UserDataDirectory();
    }
    return ChooseDataDirectory(facts);
}

// Decided once per run: the answer cannot change while the program runs, and the write probe
// would otherwise touch the system directory at every save, which happens inside each hide.
const TDataDirectoryChoice& CurrentChoice() {
    static const TDataDirectoryChoice choice = GatherChoice();
    return choice;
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

} // namespace glimra
