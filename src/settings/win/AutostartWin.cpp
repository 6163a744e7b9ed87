#include "settings/win/AutostartWin.h"

#include <cwchar>
#include <windows.h>

#include "common/win/Handles.h"
#include "common/win/WideText.h"

namespace glimra {

namespace {
// Longer data is no entry of ours; reading it would only cost memory.
constexpr DWORD kMaxValueBytes = 64 * 1024;

HKEY RootOf(TRunKeyView view) noexcept {
    return view == TRunKeyView::kUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
}

// The programs are 64-bit, so without a flag the machine's key is its 64-bit view; the flags
// name the view either way. The user's Run key is one key in both views.
REGSAM ViewFlag(TRunKeyView view) noexcept {
    switch (view) {
    case TRunKeyView::kMachine64:
        return KEY_WOW64_64KEY;
    case TRunKeyView::kMachine32:
        return KEY_WOW64_32KEY;
    case TRunKeyView::kUser:
        break;
    }
    return 0;
}

// The machine's key is opened with full access as earlier versions did; a user's own key needs
// no more than what the write asks for.
REGSAM WriteAccessFor(TRunKeyView view) noexcept {
    return (view == TRunKeyView::kUser ? KEY_SET_VALUE | KEY_QUERY_VALUE : KEY_ALL_ACCESS) |
           ViewFlag(view);
}

// Empty when the system refuses the key.
TRegKeyHolder CreateKey(TRunKeyView view, const std::wstring& subKey) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(RootOf(view), subKey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        WriteAccessFor(view), nullptr, &key, nullptr) != ERROR_SUCCESS)
        return TRegKeyHolder();
    return TRegKeyHolder(key);
}

// The error of opening the key; the key itself on success.
LSTATUS OpenKey(TRunKeyView view, const std::wstring& subKey, REGSAM access, TRegKeyHolder& key) {
    HKEY opened = nullptr;
    const LSTATUS status =
        RegOpenKeyExW(RootOf(view), subKey.c_str(), 0, access | ViewFlag(view), &opened);
    if (status == ERROR_SUCCESS)
        key = TRegKeyHolder(opened);
    return status;
}
} // namespace

std::optional<std::string> TWinRunKey::Value(TRunKeyView view, const std::string& name) {
    TRegKeyHolder key;
    if (OpenKey(view, subKey_, KEY_QUERY_VALUE, key) != ERROR_SUCCESS)
        return std::nullopt;
    const std::wstring wideName = Utf8ToWide(name);
    DWORD type = REG_NONE;
    DWORD size = 0;
    if (RegQueryValueExW(key.get(), wideName.c_str(), nullptr, &type, nullptr, &size) !=
            ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ) || size > kMaxValueBytes)
        return std::nullopt;
    // One more character than asked for: stored data need not end with its zero.
    std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
    if (RegQueryValueExW(key.get(), wideName.c_str(), nullptr, &type,
                         reinterpret_cast<BYTE*>(text.data()), &size) != ERROR_SUCCESS)
        return std::nullopt;
    text.resize(wcsnlen(text.c_str(), size / sizeof(wchar_t)));
    return WideToUtf8(text);
}

bool TWinRunKey::SetValue(TRunKeyView view, const std::string& name, const std::string& data) {
    const TRegKeyHolder key = CreateKey(view, subKey_);
    if (!key)
        return false;
    const std::wstring wideData = Utf8ToWide(data);
    // The size counts the terminating zero, which REG_SZ data carries.
    const auto bytes = static_cast<DWORD>((wideData.size() + 1) * sizeof(wchar_t));
    return RegSetValueExW(key.get(), Utf8ToWide(name).c_str(), 0, REG_SZ,
                          reinterpret_cast<const BYTE*>(wideData.c_str()), bytes) == ERROR_SUCCESS;
}

// A key that is not there has no value to delete: it is not created for that.
bool TWinRunKey::DeleteValue(TRunKeyView view, const std::string& name) {
    TRegKeyHolder key;
    const LSTATUS opened = OpenKey(view, subKey_, KEY_SET_VALUE, key);
    if (opened == ERROR_FILE_NOT_FOUND)
        return true;
    if (opened != ERROR_SUCCESS)
        return false;
    const LSTATUS deleted = RegDeleteValueW(key.get(), Utf8ToWide(name).c_str());
    return deleted == ERROR_SUCCESS || deleted == ERROR_FILE_NOT_FOUND;
}

} // namespace glimra
