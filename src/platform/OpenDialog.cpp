#include "platform/OpenDialog.h"

#include <commdlg.h>
#include <vector>

#include "common/win/WideText.h"

namespace glimra {

std::optional<std::string> TOpenDialog::Execute(HWND owner) const {
    // The filter is pairs of zero-ended strings, ended by one more zero.
    std::wstring filter = Utf8ToWide(FilterDescription);
    filter.push_back(L'\0');
    filter += Utf8ToWide(FilterPattern);
    filter.push_back(L'\0');
    filter.push_back(L'\0');
    const std::wstring initialDir = Utf8ToWide(InitialDir);
    const std::wstring title = Utf8ToWide(Title);
    std::vector<wchar_t> file(32768, L'\0');

    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof(dialog);
    dialog.hwndOwner = owner;
    dialog.lpstrFilter = filter.c_str();
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = file.data();
    dialog.nMaxFile = static_cast<DWORD>(file.size());
    dialog.lpstrInitialDir = initialDir.empty() ? nullptr : initialDir.c_str();
    dialog.lpstrTitle = title.empty() ? nullptr : title.c_str();
    dialog.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_ENABLESIZING;
    if (!GetOpenFileNameW(&dialog))
        return std::nullopt;
    return WideToUtf8(file.data());
}

} // namespace glimra
