#pragma once
// UTF-8 inside, UTF-16 at the Win32 edge: every W call converts here, at the call.
#include <string>
#include <string_view>
#include <windows.h>

namespace glimra {

inline std::wstring Utf8ToWide(std::string_view utf8) {
    if (utf8.empty())
        return {};
    const int n =
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
    return wide;
}

inline std::string WideToUtf8(std::wstring_view wide) {
    if (wide.empty())
        return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                      nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), n,
                        nullptr, nullptr);
    return utf8;
}

// Into a fixed buffer made ready before it is needed (a crash may not allocate): the text and
// its terminating zero, or false and nothing written when it does not fit.
inline bool CopyWideToFixed(wchar_t* out, std::size_t size, std::wstring_view text) {
    if (text.size() + 1 > size)
        return false;
    text.copy(out, text.size());
    out[text.size()] = L'\0';
    return true;
}

} // namespace glimra
