#pragma once
// Where the running program lives: the version file and "Config.ini" sit beside it.
#include <string>

namespace glimra {

std::string ExecutablePath();
// The executable's directory, without a trailing backslash.
std::string ExecutableDirectory();

} // namespace glimra
