/*
 * Turns a snapshot of windows, front to back, into the offers of the add dialogs, and merges a
 * choice into the program list. Both offer functions share one window filter and then drop
 * duplicates, programs by folded name in a sorted map and titles by exact text in a set. Nothing
 * here asks the system; the results rest on the arguments alone.
 */
#include "settings/RunningPrograms.h"

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <string_view>

#include "common/Text.h"
#include "engine/Catalogue.h"
#include "settings/UserLists.h"

namespace glimra {

namespace {

// The shell's desktop (both layers of it) and its taskbars, on every monitor; and the
// notification area that Wine shows in a window of its own where no taskbar is.
constexpr std::array<std::string_view, 6> kShellClasses = {
    "Progman",       "WorkerW",
    "Shell_TrayWnd", "Shell_SecondaryTrayWnd",
    "#32769",        "__winex11_standalone_tray"};
// Kept in lower case because the name compared with them is folded first; an entry with a capital
// letter would never match.
constexpr std::array<std::string_view, 2> kGlimraPrograms = {"ostrel.exe", "brambex.exe"};

bool IsShellClass(std::string_view className) {
    return std::find(kShellClasses.begin(), kShellClasses.end(), className) != kShellClasses.end();
}

bool IsGlimraProgram(std::string_view exeName) {
    const std::string folded = FoldAscii(exeName);
    return std::find(kGlimraPrograms.begin(), kGlimraPrograms.end(), folded) !=
           kGlimraPrograms.end();
}

bool IsOfferableTitledWindow(const TOnScreenWindow& window) {
    return window.visible && TitleWordAcceptable(window.title) && !IsShellOrGlimraWindow(window);
}

// A UTF-8 continuation byte has the form 10xxxxxx, so its top two bits give 0x80. In "가" (EA B0
// 80) the last two bytes match and the first does not.
bool IsContinuationByte(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

} // namespace

bool IsShellOrGlimraWindow(const TOnScreenWindow& window) {
    return window.ours || IsShellClass(window.className) || IsGlimraProgram(window.exeName);
}

std::vector<TProgramOffer> OfferedPrograms(const std::vector<TOnScreenWindow>& frontFirst,
                                           const std::vector<std::string>& programList) {
    // Keyed by the folded name, which also gives the order.
    std::map<std::string, TProgramOffer> byName;
    for (const TOnScreenWindow& window : frontFirst) {
        // Tool windows are dropped only for programs; OfferedTitles still offers their titles.
        if (window.toolWindow || window.exeName.empty() || !IsOfferableTitledWindow(window))
            continue;
        // An existing entry is left alone, so the frontmost window decides title, path and
        // spelling: "Notes.exe" in front of "NOTES.EXE" gives one offer, spelled "Notes.exe".
        auto [entry, added] = byName.try_emplace(FoldAscii(window.exeName));
        if (!added)
            continue; // a window further back of a program already offered
        TProgramOffer& offer = entry->second;
        offer.exeName = window.exeName;
        offer.exePath = window.exePath;
        offer.title = CutCharacters(window.title, kMaxOfferTitleChars);
        offer.listed = IsListedProgram(programList, window.exeName);
    }
    std::vector<TProgramOffer> offers;
    offers.reserve(std::min(byName.size(), kMaxOfferedPrograms));
    // The cap applies here and not during the walk above, so that the names kept are the first in
    // sorted order rather than the frontmost.
    for (auto& [name, offer] : byName) {
        if (offers.size() == kMaxOfferedPrograms)
            break;
        offers.push_back(std::move(offer));
    }
    return offers;
}

std::vector<std::string> OfferedTitles(const std::vector<TOnScreenWindow>& frontFirst) {
    std::vector<std::string> titles;
    // The views point into frontFirst, which outlives the set; views into titles could dangle when
    // that vector grows.
    std::set<std::string_view> seen;
    for (const TOnScreenWindow& window : frontFirst) {
        if (titles.size() == kMaxOfferedTitles)
            break;
        if (IsOfferableTitledWindow(window) && seen.insert(window.title).second)
            titles.push_back(window.title);
    }
    return titles;
}

std::vector<std::string> AddChosenPrograms(std::vector<std::string>& programList,
                                           const std::vector<std::string>& chosen,
                                           std::size_t maxItems) {
    std::vector<std::string> added;
    for (const std::string& name : chosen) {
        if (programList.size() >= maxItems)
            break;
        // Tested against the list as it grows, so a name chosen twice is added once.
        if (name.empty() || IsListedProgram(programList, name))
            continue;
        programList.push_back(name);
        added.push_back(name);
    }
    return added;
}

std::string CutCharacters(const std::string& text, std::size_t maxChars) {
    std::size_t chars = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (IsContinuationByte(text[at]))
            continue;
        // The cut falls on the lead byte of the first character too many: "가나" with maxChars 1
        // stops at byte 3 and keeps "가" whole.
        if (chars == maxChars)
            return text.substr(0, at);
        ++chars;
    }
    return text;
}

} // namespace glimra
