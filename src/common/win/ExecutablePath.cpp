/*
 * Asks the system for the running program's path and derives its directory from it; both results
 * are empty when the path cannot be had.
 */
#include "common/win/ExecutablePath.h"

#include <windows.h>

#include "common/win/WideText.h"

namespace glimra {

std::string ExecutablePath() {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n =
            GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0)
            return {};
        // A cut-off path returns the full buffer size, so only a smaller count is complete;
        // otherwise the buffer doubles, 260 to 520 and on.
        if (n < buffer.size()) {
            buffer.resize(n);
            return WideToUtf8(buffer);
        }
        buffer.resize(buffer.size() * 2);
    }
}

std::string ExecutableDirectory() {
    const std::string path = ExecutablePath();
    const size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

} // namespace glimra
