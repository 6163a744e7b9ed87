// Crash-safe replacement on Windows: write and flush a temporary file, then move it over the
// target with one MoveFileExW that waits until the move is on the disk.
#include <algorithm>
#include <windows.h>

#include "common/Errors.h"
#include "common/FileIO.h"
#include "common/win/Handles.h"
#include "common/win/WideText.h"

namespace glimra {
namespace {

// target is the file being written; attempted the one the failed call was about, when that was
// the temporary copy.
[[noreturn]] void Fail(const std::string& what, const std::string& target,
                       const std::string& attempted = {}) {
    const DWORD error = GetLastError();
    const std::string& named = attempted.empty() ? target : attempted;
    throw TFileError(what + " '" + named + "' (error " + std::to_string(error) + ")",
                     static_cast<int>(error), target);
}

void WriteAll(HANDLE file, std::string_view bytes, const std::string& path) {
    while (!bytes.empty()) {
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size(), 1u << 20));
        DWORD written = 0;
        if (!WriteFile(file, bytes.data(), chunk, &written, nullptr))
            Fail("cannot write", path);
        bytes.remove_prefix(written);
    }
}

} // namespace

void WriteFileAtomically(const std::string& path, std::string_view bytes) {
    const std::wstring target = Utf8ToWide(path);
    const std::wstring temporary = target + L".tmp";
    TKernelHandle file(CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        Fail("cannot create", path, path + ".tmp");
    try {
        WriteAll(file.get(), bytes, path);
        // Closed by hand: a close that fails may mean the data never reached the disk.
        if (!FlushFileBuffers(file.get()) || !CloseHandle(file.release()))
            Fail("cannot flush", path);
        if (!MoveFileExW(temporary.c_str(), target.c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            Fail("cannot replace", path);
    } catch (...) {
        file.reset();
        DeleteFileW(temporary.c_str());
        throw;
    }
}

} // namespace glimra
