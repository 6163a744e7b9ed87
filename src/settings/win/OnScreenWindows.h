#pragma once
// Reads the desktop's top-level windows for the add dialogs of the user lists, and the icons of
// the programs they offer.
#include <string>
#include <vector>
#include <windows.h>

#include "settings/RunningPrograms.h"

namespace glimra {

// Every top-level window, front first, at most kMaxReadWindows. Reads what the system keeps
// about each window and sends none of them a message, so a program that has stopped answering
// cannot hold the dialog up.
std::vector<TOnScreenWindow> ReadOnScreenWindows();

// The program's own icon (size × size pixels) from its executable; nullptr when the file cannot
// be read or holds none. The caller destroys it.
[[nodiscard]] HICON ExtractExecutableIcon(const std::string& exePath, int size);

} // namespace glimra
