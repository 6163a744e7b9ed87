/*
 * Carries out the update run's file operations on the real disk. Names arrive relative to the
 * program directory, become full UTF-8 paths in one place, and are converted to wide text for the
 * system calls. Creating, moving and deleting report failure as a TFileError with the system's
 * code, while removing a folder and listing one pass over it silently. The directory is the only
 * state, so no call depends on an earlier one except through the disk.
 */
#include "updater/win/ProgramFolderWin.h"

#include <windows.h>

#include <filesystem>
#include <system_error>

#include "common/Errors.h"
#include "common/FileIO.h"
#include "common/Text.h"
#include "common/win/Handles.h"
#include "common/win/WideText.h"
#include "platform/ReleaseSignature.h"
#include "platform/SystemError.h"

namespace glimra {
namespace {

// The system's number and words go into the text: it is what the updater's log shows of a
// move or a write that failed.
[[noreturn]] void ThrowFileError(const std::string& what, const std::string& path) {
    // Read before the text is put together, since calls made on the way may replace the thread's
    // last error.
    const DWORD error = GetLastError();
    throw TFileError(WithSystemError(what + ": " + path, error), static_cast<int>(error), path);
}

// A search handle fails as INVALID_HANDLE_VALUE, not null, and must be closed with FindClose
// rather than CloseHandle.
struct TFindHandleTraits {
    static HANDLE Invalid() noexcept { return INVALID_HANDLE_VALUE; }
    static bool IsValid(HANDLE h) noexcept { return h != INVALID_HANDLE_VALUE; }
    static void Close(HANDLE h) noexcept { FindClose(h); }
};
using TFindHandle = THandleHolder<HANDLE, TFindHandleTraits>;

} // namespace

TProgramFolderWin::TProgramFolderWin(std::string directory) : directory_(std::move(directory)) {}

// An empty name stands for the program directory itself: with C:\P, "" gives C:\P and "a.txt"
// gives C:\P\a.txt.
std::string TProgramFolderWin::PathOf(const std::string& name) const {
    return name.empty() ? directory_ : directory_ + "\\" + name;
}

bool TProgramFolderWin::Exists(const std::string& name) {
    return GetFileAttributesW(Utf8ToWide(PathOf(name)).c_str()) != INVALID_FILE_ATTRIBUTES;
}

void TProgramFolderWin::CreateFolder(const std::string& name) {
    const std::string path = PathOf(name);
    if (!CreateDirectoryW(Utf8ToWide(path).c_str(), nullptr) &&
        GetLastError() != ERROR_ALREADY_EXISTS)
        ThrowFileError("cannot create the folder", path);
}

// Write-through holds the call until the move has reached the disk. Without the copy flag, a move
// to another volume fails instead of turning into a copy and a delete.
void TProgramFolderWin::Move(const std::string& from, const std::string& to) {
    // No replacing flag: a target that is there already is an error, never overwritten.
    if (!MoveFileExW(Utf8ToWide(PathOf(from)).c_str(), Utf8ToWide(PathOf(to)).c_str(),
                     MOVEFILE_WRITE_THROUGH))
        ThrowFileError("cannot move the file to " + to, PathOf(from));
}

void TProgramFolderWin::Delete(const std::string& name) {
    const std::string path = PathOf(name);
    if (!DeleteFileW(Utf8ToWide(path).c_str())) {
        const DWORD error = GetLastError();
        // A file that is already gone is the wanted result, so deleting twice does no harm.
        if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND)
            ThrowFileError("cannot delete the file", path);
    }
}

// Takes the folder with everything in it; what cannot be removed stays, without an exception. The
// name must not be empty, as that would mean the whole program directory.
void TProgramFolderWin::RemoveFolder(const std::string& name) {
    std::error_code ignored;
    std::filesystem::remove_all(PathFromUtf8(PathOf(name)), ignored);
}

std::vector<std::string> TProgramFolderWin::List(const std::string& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAW found{};
    TFindHandle find(FindFirstFileW(Utf8ToWide(PathOf(folder) + "\\*").c_str(), &found));
    if (!find)
        return names;
    do {
        // Subfolders are left out, and with them the "." and ".." entries that the search returns.
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            names.push_back(WideToUtf8(found.cFileName));
    } while (FindNextFileW(find.get(), &found));
    return names;
}

std::optional<TFileFacts> TProgramFolderWin::Facts(const std::string& name) {
    const auto digest = DigestFile(PathOf(name));
    if (!digest)
        return std::nullopt;
    return TFileFacts{digest->size, digest->sha256};
}

std::optional<std::string> TProgramFolderWin::Read(const std::string& name) {
    return ReadWholeFile(PathOf(name));
}

void TProgramFolderWin::Write(const std::string& name, std::string_view bytes) {
    WriteFileAtomically(PathOf(name), bytes);
}

} // namespace glimra
