#pragma once
// The arguments this program was started with, as the system splits its command line.
#include <string>
#include <vector>

namespace glimra {

// UTF-8, without the program's own path; empty when the command line cannot be split.
std::vector<std::string> ProgramArguments();

} // namespace glimra
