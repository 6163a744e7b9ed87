// The codec on Windows: the system's own code page 949 tables.
#include <windows.h>

#include "common/Cp949.h"
#include "common/win/WideText.h"

namespace glimra {
namespace {
constexpr UINT kCodePage949 = 949;
}

// The first conversion call only measures, the second fills the buffer. Lengths are passed
// explicitly, so no terminating zero is counted and zeros inside the text survive. Empty input
// returns early because the system call fails on a length of 0.
std::string Utf8ToCp949(std::string_view utf8) {
    const std::wstring wide = Utf8ToWide(utf8);
    if (wide.empty())
        return {};
    const int n = WideCharToMultiByte(kCodePage949, 0, wide.data(), static_cast<int>(wide.size()),
                                      nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(kCodePage949, 0, wide.data(), static_cast<int>(wide.size()), bytes.data(),
                        n, nullptr, nullptr);
    return bytes;
}

// Goes through UTF-16, as the system has no direct conversion between two code pages. With flags
// of 0, invalid bytes do not make the call fail.
std::string Cp949ToUtf8(std::string_view cp949) {
    if (cp949.empty())
        return {};
    const int n = MultiByteToWideChar(kCodePage949, 0, cp949.data(), static_cast<int>(cp949.size()),
                                      nullptr, 0);
    std::wstring wide(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(kCodePage949, 0, cp949.data(), static_cast<int>(cp949.size()), wide.data(),
                        n);
    return WideToUtf8(wide);
}

} // namespace glimra
