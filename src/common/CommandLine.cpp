/*
 * Looks for a slash followed by the wanted name; the length test comes first, so front() never
 * meets an empty argument.
 */
#include "common/CommandLine.h"

#include "common/Text.h"

namespace glimra {

bool HasSwitch(const std::vector<std::string>& arguments, std::string_view name) {
    for (const std::string& argument : arguments)
        if (argument.size() == name.size() + 1 && argument.front() == '/' &&
            EqualsFolded(std::string_view(argument).substr(1), name))
            return true;
    return false;
}

} // namespace glimra
