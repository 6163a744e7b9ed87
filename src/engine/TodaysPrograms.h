#pragma once
// The programs people hide today, each switched on its own. A program is one row of the table:
// adding one takes a row and nothing else (its option key, its box on the settings page, its
// icon and its windows all follow from the row).
#include <cstddef>
#include <span>
#include <string_view>

#include "engine/EngineOptions.h"

namespace glimra {

struct TTodaysGroup {
    const char* heading; // the group's heading on the settings page
    bool defaultOn;      // what a file without the program's key gives
};

struct TTodaysProgram {
    const TTodaysGroup* group;
    const char* shownAs;   // the box's caption
    const char* optionKey; // the key of its box in the options file
    // Executable names, lower case; the first is the one whose icon the page shows.
    std::span<const char* const> exeNames;
    // Where the program is usually installed, tried in order for its icon when it is not
    // running: a full path that may begin with a %VARIABLE% of the environment.
    std::span<const char* const> installedAt;
};

std::span<const TTodaysGroup> TodaysGroups();
std::span<const TTodaysProgram> TodaysPrograms();

// Whether row of the table is switched on in options (a row the options do not reach is off).
bool TodaysProgramOn(const TEngineOptions& options, std::size_t row);
// Whether the executable (folded by the caller) belongs to a program that is switched on.
bool IsTodaysProgramExe(const TEngineOptions& options, std::string_view foldedExe);

} // namespace glimra
