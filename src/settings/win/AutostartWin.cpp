#include "settings/win/AutostartWin.h"

#include <windows.h>

#include "common/win/Handles.h"
#include "common/win/WideText.h"

namespace glimra {

namespace {
HKEY RootOf(TRunKeyScope scope) noexcept {
    return scope == TRunKeyScope::kMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
}

// The machine's key is opened with full access as earlier versions did; a user's own key needs
// no more than what the write asks for.
REGSAM WriteAccessFor(TRunKeyScope scope) noexcept {
    return scope == TRunKeyScope::kMachine ? KEY_ALL_ACCESS : KEY_SET_VALUE | KEY_QUERY_VALUE;
}

// Empty when the system refuses the key.
TRegKeyHolder CreateKey(TRunKeyScope scope, const std::wstring& subKey) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(RootOf(scope), subKey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        WriteAccessFor(scope), nullptr, &key, nullptr) != ERROR_SUCCESS)
        return TRegKeyHolder();
    return TRegKeyHolder(key);
}
} // namespace

bool TWinRunKey::SetValue(TRunKeyScope scope, const std::string& name, const std::string& data) {
    const TRegKeyHolder key = CreateKey(scope, subKey_);
    if (!key)
        return false;
    const std::wstring wideData = Utf8ToWide(data);
    // The size counts the terminating zero, which REG_SZ data carries.
    const auto bytes = static_cast<DWORD>((wideData.size() + 1) * sizeof(wchar_t));
    return RegSetValueExW(key.get(), Utf8ToWide(name).c_str(), 0, REG_SZ,
                          reinterpret_cast<const BYTE*>(wideData.c_str()), bytes) == ERROR_SUCCESS;
}

// A key that is not there has no value to delete: it is not created for that.
void TWinRunKey::DeleteValue(TRunKeyScope scope, const std::string& name) {
    HKEY opened = nullptr;
    if (RegOpenKeyExW(RootOf(scope), subKey_.c_str(), 0, KEY_SET_VALUE, &opened) != ERROR_SUCCESS)
        return;
    const TRegKeyHolder key(opened);
    RegDeleteValueW(key.get(), Utf8ToWide(name).c_str());
}

} // namespace glimra
