#pragma once
// Stand-in until the notice windows land.
#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <string>
#include <vector>
namespace glimra {
inline void ShowTitleAddDialog(HWND, std::function<void(const std::string&)>) {}
inline void ShowWindowTitleHelp(HWND) {}
inline void ShowMouseCornerHelp(HWND) {}
} // namespace glimra
