#include "platform/SystemError.h"

#include <windows.h>

#include "common/Text.h"
#include "common/win/WideText.h"

namespace glimra {

std::string SystemErrorText(unsigned long code) {
    wchar_t buffer[512] = {};
    const DWORD n =
        FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
                       MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), buffer, 512, nullptr);
    const std::string text = TrimControl(WideToUtf8(std::wstring_view(buffer, n)));
    return text.empty() ? "error " + std::to_string(code) : text;
}

std::string WithSystemError(const std::string& what, unsigned long code) {
    return what + " (error " + std::to_string(code) + ": " + SystemErrorText(code) + ")";
}

} // namespace glimra
