#pragma once
// Writing a whole buffer to a file. WriteFile may store only part of what it is given and still
// succeed (a disk that fills up in the middle of a piece does so); the caller who then asks
// GetLastError gets no reason at all. The rest is written again, so that the write that fails
// reports the system's own error.
#include <functional>
#include <string_view>
#include <windows.h>

namespace glimra {

// WriteFile's contract: false with the error in GetLastError, or true with the bytes stored.
using TWriteCall = std::function<BOOL(const char* data, DWORD size, DWORD* written)>;

// ERROR_SUCCESS once every byte is stored; otherwise the error of the write that failed, or
// ERROR_DISK_FULL for a write that stored nothing and reported no error.
DWORD WriteAll(std::string_view bytes, const TWriteCall& write);
DWORD WriteAll(HANDLE file, std::string_view bytes);

} // namespace glimra
