#pragma once
// The rules behind the add and delete buttons of the two user lists.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace glimra {

// The executable's file name as the program list stores it: the chosen path without its
// directory, case and all; empty for an empty path.
std::string ProgramNameFromPath(const std::string& chosenPath);

// A title word is taken as typed, blanks at either end kept, but only when something other than
// blanks and control characters is left.
bool TitleWordAcceptable(const std::string& typed);

// Deletes only the first selected item in list order, whatever order the selection comes in, and
// returns its index, so that the list on the screen loses that one item and nothing else. Returns
// nothing, leaving the items alone, when nothing (in range) is selected: the caller then asks the
// user to select an item first.
std::optional<size_t> DeleteFirstSelected(std::vector<std::string>& items,
                                          const std::vector<int>& selectedIndexes);

} // namespace glimra
