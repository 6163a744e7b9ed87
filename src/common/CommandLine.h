#pragma once
// The switches a program is started with ("Ostrel.exe /quit"): a slash and a name, the name
// compared without case. Anything else on the command line is passed over.
#include <string>
#include <string_view>
#include <vector>

namespace glimra {

// True when one of the arguments (the program's own path excluded) is "/" followed by name.
bool HasSwitch(const std::vector<std::string>& arguments, std::string_view name);

} // namespace glimra
