#pragma once
// Icons of other programs, read from their files at run time, and where those files are.
#include <map>
#include <string>
#include <string_view>
#include <windows.h>

#include "common/win/Handles.h"

namespace glimra {

// The full path of the process's executable; empty when the process cannot be asked.
std::wstring ExecutablePathOf(DWORD processId);

// The full path of a running process's executable for each executable name (folded to lower
// case), from one snapshot of the processes. Processes that cannot be asked are left out.
std::map<std::string, std::wstring> RunningExecutablePaths();

// The path with its %VARIABLES% replaced from the environment; empty when it cannot be expanded
// or a variable is not set (the path would then name a file nobody meant).
std::wstring ExpandedPath(std::string_view pathWithVariables);

// The file's first icon (an executable's or an .ico file's) at size pixels square; none when the
// file is missing or holds no icon.
TIconHolder FileIcon(const std::wstring& path, int size);
// The system's plain program icon at size pixels square.
TIconHolder PlainProgramIcon(int size);

} // namespace glimra
