// Crash-safe replacement on Windows: write and flush a temporary file, then move it over the
// target with one MoveFileExW that waits until the move is on the disk.
#include <algorithm>
#include <windows.h>

#include "common/Errors.h"
#include "common/FileIO.h"
#include "common/win/Handles.h"
#include "common/win/WideText.h"
#include "common/win/WriteAll.h"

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

[[noreturn]] void FailWith(DWORD error, const std::string& what, const std::string& target) {
    SetLastError(error);
    Fail(what, target);
}

} // namespace

DWORD WriteAll(std::string_view bytes, const TWriteCall& write) {
    while (!bytes.empty()) {
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size(), 1u << 20));
        DWORD written = 0;
        if (!write(bytes.data(), chunk, &written)) {
            const DWORD error = GetLastError();
            return error != ERROR_SUCCESS ? error : ERROR_WRITE_FAULT;
        }
        // Nothing stored and nothing said: going on would never end.
        if (written == 0)
            return ERROR_DISK_FULL;
        bytes.remove_prefix(written < chunk ? written : chunk);
    }
    return ERROR_SUCCESS;
}

DWORD WriteAll(HANDLE file, std::string_view bytes) {
    return WriteAll(bytes, [file](const char* data, DWORD size, DWORD* written) {
        return WriteFile(file, data, size, written, nullptr);
    });
}

void WriteFileAtomically(const std::string& path, std::string_view bytes) {
    const std::wstring target = Utf8ToWide(path);
    const std::wstring temporary = target + L".tmp";
    TKernelHandle file(CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        Fail("cannot create", path, path + ".tmp");
    try {
        if (const DWORD error = WriteAll(file.get(), bytes))
            FailWith(error, "cannot write", path);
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
