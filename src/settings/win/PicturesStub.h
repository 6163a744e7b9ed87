#pragma once
// Stand-in until the pictures module lands.
#include <windows.h>
#include <commctrl.h>

namespace glimra {
enum class TSmallIcon { kHotKey, kExplorer, kSound, kProgram };
inline HIMAGELIST CreateSettingsImageList(int dpi) {
    const int size = MulDiv(16, dpi, 96);
    return ImageList_Create(size, size, ILC_COLOR32 | ILC_MASK, 12, 0);
}
inline HICON CreateSmallIcon(TSmallIcon, int) {
    return nullptr;
}
inline HICON LoadProgramIcon(int size) {
    return static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1), IMAGE_ICON,
                                         size, size, LR_DEFAULTCOLOR));
}
inline void PaintTrayArea(HDC, const RECT&, int) {}
inline constexpr int kMessengerImages[6] = {0, 1, 2, 3, 5, 6};
inline constexpr int kPlayerImages[4] = {8, 9, 10, 11};
} // namespace glimra
#include <functional>
#include <string>
#include <vector>
namespace glimra {
inline void ShowTitleAddDialog(HWND, std::function<void(const std::string&)>) {}
inline void ShowWindowTitleHelp(HWND) {}
inline void ShowMouseCornerHelp(HWND) {}
} // namespace glimra
