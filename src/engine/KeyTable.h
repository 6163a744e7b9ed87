#pragma once
// The hotkey drop-down's 95 key names and the virtual-key code registered for each.
#include <span>
#include <string>
#include <string_view>

namespace glimra {

struct TKeyItem {
    const char* name;
    unsigned virtualKey;
};

std::span<const TKeyItem> KeyItems();
int KeyCount();
// The item's name, or empty for an index outside the list (no item selected).
std::string KeyNameAt(int index);
// The key of the item with that name; 0 (no key) for a name that is no item.
unsigned KeyNameToVirtKey(std::string_view name);
// The name of the item with that key; empty for a key that is no item.
std::string VirtKeyToKeyName(unsigned virtualKey);

inline constexpr int kDefaultKeyItem = 76; // "F8"

} // namespace glimra
