/*
 * Asks the system to split the command line and copies the pieces out as UTF-8.
 */
#include "common/win/CommandLineWin.h"

#include <windows.h>
#include <shellapi.h>

#include "common/win/WideText.h"

namespace glimra {

std::vector<std::string> ProgramArguments() {
    int count = 0;
    LPWSTR* split = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!split)
        return {};
    std::vector<std::string> arguments;
    for (int i = 1; i < count; ++i)
        arguments.push_back(WideToUtf8(split[i]));
    // The pointer array and its strings are one block, so a single LocalFree ends both.
    LocalFree(split);
    return arguments;
}

} // namespace glimra
