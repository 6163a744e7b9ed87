#pragma once
// Which windows are targets: the built-in tables of messengers, players and the browser, and
// the user's two lists, each switched by its option. Everything works on the entry's texts.
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/EngineOptions.h"
#include "common/DesktopTypes.h"

namespace glimra {

enum class TDirection { kHiding, kShowing };

// The further condition of one table row, on the window's class or title. Class and title are
// compared case-sensitively; only executable names are folded.
enum class TRowCondition { kNone, kClassIs, kTitleIs, kTitleContains };

struct TCatalogueRow {
    const char* shownAs; // the line in the settings window's lists, or empty
    const char* exeName; // lower case
    TRowCondition condition;
    const char* text;
};

std::span<const TCatalogueRow> MessengerChatRows(); // table A
std::span<const TCatalogueRow> MessengerMainRows(); // table B, hiding only
std::span<const TCatalogueRow> PlayerRows();        // table C
std::span<const TCatalogueRow> BrowserRows();       // table D

// The entry's executable name, folded once by the caller.
bool RowMatches(const TCatalogueRow& row, const TWindowEntry& entry, std::string_view foldedExe);

bool IsListedProgram(const std::vector<std::string>& programs, std::string_view exeName);
bool HasListedTitleWord(const std::vector<std::string>& words, std::string_view title);

bool IsTarget(const TEngineOptions& options, const TWindowEntry& entry, TDirection direction);

// A program rule takes every visible top-level window of its program, not only the listed
// ones. The one place that says which executables (folded) such a rule names.
bool IsProgramRuleExe(const TEngineOptions& options, std::string_view foldedExe);
bool HasProgramRules(const TEngineOptions& options);
// A visible window of a program-rule program that the rule takes: anything but the system's
// video windows and the shell's desktop and taskbar.
bool IsProgramRuleWindow(const TEngineOptions& options, const TWindowEntry& entry);

// Whether any rule in force may make a window a target while the targets are hidden.
bool AnyRuleInForce(const TEngineOptions& options);
bool TitleWordsInForce(const TEngineOptions& options);
// Whether a rule in force may take this window, by what never changes for it (its class and
// program), so it is worth following while hidden; the title is not looked at. Title words are
// not counted: they may come to any window.
bool MayBecomeTarget(const TEngineOptions& options, const TWindowEntry& entry);
// The program's own windows; they are no targets, the pass acts on them separately.
bool IsOwnWindow(const TEngineOptions& options, const TWindowEntry& entry);
// MSN and NateOn chat windows: the two rows whose windows come back last.
bool IsWatchedChatWindow(const TWindowEntry& entry);

} // namespace glimra
