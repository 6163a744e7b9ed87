#pragma once
// What the two add dialogs of the user lists offer from the desktop as it is: the programs that
// have a window on the screen (for the program list) and the titles of the windows on the screen
// (for the title list). The Win32 layer reads the windows; which of them are offered, and how a
// choice joins the list, is decided here.
#include <cstddef>
#include <string>
#include <vector>

namespace glimra {

// A top-level window as the desktop shows it at the moment of reading. Texts are UTF-8.
struct TOnScreenWindow {
    std::string className;
    std::string exeName; // file name with extension, no directory; empty when not found
    std::string exePath; // the full path, for the program's icon; empty when not found
    std::string title;
    bool visible = false;
    bool toolWindow = false; // WS_EX_TOOLWINDOW: never on the taskbar
    bool ours = false;       // a window of the program that asks
};

// One program offered for the program list.
struct TProgramOffer {
    std::string exeName; // as the system names it, case and all: what the list stores
    std::string exePath; // of one of its windows' processes; may be empty
    std::string title;   // of its front window, at most kMaxOfferTitleChars characters
    bool listed = false; // on the list already, by the list's own folding
};

// Bounds of what is offered: windows read from the desktop, programs and titles offered, and
// the length of a program's title as the list shows it (in characters, never a split one).
inline constexpr std::size_t kMaxReadWindows = 4096;
inline constexpr std::size_t kMaxOfferedPrograms = 256;
inline constexpr std::size_t kMaxOfferedTitles = 256;
inline constexpr std::size_t kMaxOfferTitleChars = 100;

// Whether the window belongs to the shell's desktop or taskbar, or to Glimra's own programs:
// hiding these would take away the desktop itself, or the program that brings things back.
bool IsShellOrGlimraWindow(const TOnScreenWindow& window);

// The programs with at least one visible, titled window that is not a tool window, one per
// executable name as the program list compares names (ASCII case folded), sorted by that name.
// Each shows the title of its front window (windows come front first). Glimra itself and the
// shell's desktop and taskbar are not offered; neither are windows whose program is unknown.
// At most kMaxOfferedPrograms, the first by name.
std::vector<TProgramOffer> OfferedPrograms(const std::vector<TOnScreenWindow>& frontFirst,
                                           const std::vector<std::string>& programList);

// The titles of the visible, titled windows, front first, each once; Glimra's own windows and
// the shell's left out. At most kMaxOfferedTitles. A title is offered whole: a part of it would
// still match, but the user should see what a window is called.
std::vector<std::string> OfferedTitles(const std::vector<TOnScreenWindow>& frontFirst);

// Appends the chosen executable names that the list does not hold yet, each once, in the order
// chosen, and returns those appended. The list never grows past maxItems; names beyond that are
// left out.
std::vector<std::string> AddChosenPrograms(std::vector<std::string>& programList,
                                           const std::vector<std::string>& chosen,
                                           std::size_t maxItems);

// The first maxChars characters of UTF-8 text; a character is never split.
std::string CutCharacters(const std::string& text, std::size_t maxChars);

} // namespace glimra
