#include "engine/KeyTable.h"

#include <array>

namespace glimra {

namespace {

constexpr std::array<TKeyItem, 95> BuildKeyItems() {
    std::array<TKeyItem, 95> items{};
    size_t at = 0;
    auto add = [&](const char* name, unsigned key) { items[at++] = {name, key}; };
    add("Backspace", 0x08);
    add("Tab", 0x09);
    add("Return", 0x0D);
    add("Pause", 0x13);
    add("Capslock", 0x14);
    add("Escape", 0x1B);
    add("Space", 0x20);
    add("PgUp", 0x21);
    add("PgDn", 0x22);
    add("Home", 0x24); // Home before End in the list, though their codes run the other way
    add("End", 0x23);
    add("Left Arrow", 0x25);
    add("Up Arrow", 0x26);
    add("Right Arrow", 0x27);
    add("Down Arrow", 0x28);
    add("PrintScreen", 0x2C);
    add("Insert", 0x2D);
    add("Delete", 0x2E);
    constexpr const char* kDigits[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
    for (unsigned i = 0; i < 10; ++i)
        add(kDigits[i], 0x30 + i);
    constexpr const char* kLetters[] = {"A", "B", "C", "D", "E", "F", "G", "H", "I",
                                        "J", "K", "L", "M", "N", "O", "P", "Q", "R",
                                        "S", "T", "U", "V", "W", "X", "Y", "Z"};
    for (unsigned i = 0; i < 26; ++i)
        add(kLetters[i], 0x41 + i);
    constexpr const char* kNumPad[] = {"Num 0", "Num 1", "Num 2", "Num 3", "Num 4",
                                       "Num 5", "Num 6", "Num 7", "Num 8", "Num 9"};
    for (unsigned i = 0; i < 10; ++i)
        add(kNumPad[i], 0x60 + i);
    add("Num *", 0x6A);
    add("Num +", 0x6B);
    add("Num -", 0x6D); // 0x6C is the separator key, not the minus
    add("Num .", 0x6E);
    add("Num /", 0x6F);
    constexpr const char* kFunction[] = {"F1",  "F2",  "F3",  "F4",  "F5",  "F6",  "F7",  "F8",
                                         "F9",  "F10", "F11", "F12", "F13", "F14", "F15", "F16",
                                         "F17", "F18", "F19", "F20", "F21", "F22", "F23", "F24"};
    for (unsigned i = 0; i < 24; ++i)
        add(kFunction[i], 0x70 + i);
    add("Numlock", 0x90);
    add("Scrolllock", 0x91);
    return items;
}

constexpr std::array<TKeyItem, 95> kKeyItems = BuildKeyItems();

} // namespace

std::span<const TKeyItem> KeyItems() {
    return kKeyItems;
}
int KeyCount() {
    return static_cast<int>(kKeyItems.size());
}

std::string KeyNameAt(int index) {
    return index >= 0 && index < KeyCount() ? kKeyItems[static_cast<size_t>(index)].name : "";
}

unsigned KeyNameToVirtKey(std::string_view name) {
    for (const TKeyItem& item : kKeyItems)
        if (name == item.name)
            return item.virtualKey;
    return 0;
}

std::string VirtKeyToKeyName(unsigned virtualKey) {
    for (const TKeyItem& item : kKeyItems)
        if (virtualKey == item.virtualKey)
            return item.name;
    return "";
}

} // namespace glimra
