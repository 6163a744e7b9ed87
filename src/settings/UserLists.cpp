/*
 * Holds the small rules for editing the user lists: a path is cut to its file name, a title word
 * is judged, and one selected item is deleted. They share no state.
 */
#include "settings/UserLists.h"

#include <algorithm>
#include <optional>

#include "common/Text.h"

namespace glimra {

// ':' as well, so that a drive-relative "c:notes.exe" gives "notes.exe" as Windows reads it.
std::string ProgramNameFromPath(const std::string& chosenPath) {
    // A path that ends in a separator gives an empty name.
    const size_t lastSeparator = chosenPath.find_last_of("\\/:");
    if (lastSeparator == std::string::npos)
        return chosenPath;
    return chosenPath.substr(lastSeparator + 1);
}

bool TitleWordAcceptable(const std::string& typed) {
    return !TrimControl(typed).empty();
}

std::optional<size_t> DeleteFirstSelected(std::vector<std::string>& items,
                                          const std::vector<int>& selectedIndexes) {
    std::optional<size_t> first;
    for (const int index : selectedIndexes) {
        const auto at = static_cast<size_t>(index);
        // The smallest index in range wins: with four items, a selection of {3, -1, 1, 9} deletes
        // item 1.
        if (index >= 0 && at < items.size() && (!first || at < *first))
            first = at;
    }
    if (first)
        items.erase(items.begin() + static_cast<std::ptrdiff_t>(*first));
    return first;
}

} // namespace glimra
