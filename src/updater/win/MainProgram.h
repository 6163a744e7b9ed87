#pragma once
// Ostrel as the updater sees it: the file beside the updater's own executable, never one found
// in the current directory or on the search path.
#include <string>

namespace glimra {

// "<the updater's directory>\Ostrel.exe".
std::string MainProgramPath();

// Starts Ostrel shown normally, in its own directory. A failed start is neither detected nor
// reported: Ostrel refuses a second copy by itself, and a missing file has nobody to tell.
void StartMainProgram();

// Whether the installed Ostrel could be replaced now: true when the file is missing or can be
// opened for writing. A running program's image cannot be written, so this is false exactly
// while Ostrel runs from that file.
bool MainProgramCanBeReplaced();

} // namespace glimra
