/*
 * Decides which windows the engine acts on by comparing a window's program, class and title with
 * fixed tables and with the user's lists. IsTarget gives the full answer for one window, while
 * MayBecomeTarget gives a wider one that ignores titles, since those can change later. Both fold
 * the executable name once and pass it down to the row tests. The program rules share
 * IsProgramRuleExe, so the list and today's programs are judged alike everywhere.
 */
#include "engine/Catalogue.h"

#include "common/Text.h"
#include "engine/TodaysPrograms.h"

namespace glimra {

namespace {

using C = TRowCondition;

// The order counts: IsWatchedChatWindow picks the first two rows by index, so a new row belongs
// after them. Executable names must be lower case, because they are compared with a folded name.
constexpr TCatalogueRow kMessengerChat[] = {
    {" MSN 메신저", "msnmsgr.exe", C::kClassIs, "IMWindowClass"},
    {" Nate On 메신저", "nateonmain.exe", C::kClassIs, "#32770"},
    {" 버디버디 메신저", "buddybuddy.exe", C::kTitleIs, "대화하기"},
    {" 다음 메신저", "dame40.exe", C::kTitleContains, "대화"},
    {" 타키 메신저", "tachy.exe", C::kTitleContains, "님"},
    {" Skype 메신저", "skype.exe", C::kClassIs, "TskMultiChatForm.UnicodeClass"},
};

// These rows count only with RadioChatWindow on, and in IsTarget only while hiding. The titles
// must match in full.
constexpr TCatalogueRow kMessengerMain[] = {
    {"", "nateonmain.exe", C::kTitleIs, "NateOn"},
    {"", "msnmsgr.exe", C::kTitleIs, "MSN Messenger"},
    {"", "msnmsgr.exe", C::kTitleIs, "Windows Live Messenger"},
    {"", "buddybuddy.exe", C::kTitleIs, "버디버디"},
    {"", "dame40.exe", C::kTitleIs, "Daum Touch"},
    {"", "tachy.exe", C::kTitleIs, "세이클럽 타키"},
};

// A row with kNone takes every window of its program; player.exe is taken only with the class
// WPLAYER.
constexpr TCatalogueRow kPlayers[] = {
    {" 곰플레이어", "gom.exe", C::kNone, ""},
    {" 윈도우 미디어 플레이어", "wmplayer.exe", C::kNone, ""},
    {" KMPlayer", "kmplayer.exe", C::kNone, ""},
    {"afreeca 플레이어", "player.exe", C::kClassIs, "WPLAYER"},
};

constexpr TCatalogueRow kBrowser[] = {
    {"", "iexplore.exe", C::kClassIs, "IEFrame"},
};

bool AnyRowMatches(std::span<const TCatalogueRow> rows, const TWindowEntry& entry,
                   std::string_view foldedExe) {
    for (const TCatalogueRow& row : rows)
        if (RowMatches(row, entry, foldedExe))
            return true;
    return false;
}

// The user's lists and today's programs never reach the system's video windows, even when
// their program is chosen.
bool PassesUserListGuards(std::string_view title) {
    // Both comparisons are case-sensitive, and "MCI" counts anywhere in the title, even inside a
    // longer word.
    return title != "ActiveMovie Window" && title.find("MCI") == std::string_view::npos;
}

// A row whose condition is on the class can be settled without the title.
bool RowMayMatch(const TCatalogueRow& row, const TWindowEntry& entry, std::string_view foldedExe) {
    // A condition on the title is treated as met, because the title may still change to fit. A
    // dame40.exe window thus passes whatever its title says now. The result must stay at least as
    // wide as RowMatches, or a later target would be missed.
    return foldedExe == row.exeName &&
           (row.condition != C::kClassIs || entry.className == row.text);
}

bool AnyRowMayMatch(std::span<const TCatalogueRow> rows, const TWindowEntry& entry,
                    std::string_view foldedExe) {
    for (const TCatalogueRow& row : rows)
        if (RowMayMatch(row, entry, foldedExe))
            return true;
    return false;
}

// Taking these down would leave the user without a desktop or taskbar, whatever program the
// user named (explorer.exe holds them).
bool IsShellWindowClass(std::string_view className) {
    return className == "Progman" || className == "WorkerW" || className == "Shell_TrayWnd" ||
           className == "Shell_SecondaryTrayWnd";
}

// Every program has these input-method windows, and they never come on the screen: following
// them would only cost a look at each check.
bool IsInputMethodClass(std::string_view className) {
    return className == "IME" || className == "MSCTFIME UI";
}

} // namespace

std::span<const TCatalogueRow> MessengerChatRows() {
    return kMessengerChat;
}
std::span<const TCatalogueRow> MessengerMainRows() {
    return kMessengerMain;
}
std::span<const TCatalogueRow> PlayerRows() {
    return kPlayers;
}
std::span<const TCatalogueRow> BrowserRows() {
    return kBrowser;
}

// The caller must pass the executable name already folded; with "MSNMSGR.EXE" no row would match.
bool RowMatches(const TCatalogueRow& row, const TWindowEntry& entry, std::string_view foldedExe) {
    if (foldedExe != row.exeName)
        return false;
    switch (row.condition) {
    case C::kNone:
        return true;
    case C::kClassIs:
        return entry.className == row.text;
    case C::kTitleIs:
        return entry.title == row.text;
    case C::kTitleContains:
        return entry.title.find(row.text) != std::string::npos;
    }
    return false;
}

// Both sides are folded and the whole name must agree: "Notepad.EXE" in the list matches
// notepad.exe, but "notepad" does not.
bool IsListedProgram(const std::vector<std::string>& programs, std::string_view exeName) {
    const std::string folded = FoldAscii(exeName);
    for (const std::string& program : programs)
        if (FoldAscii(program) == folded)
            return true;
    return false;
}

bool HasListedTitleWord(const std::vector<std::string>& words, std::string_view title) {
    const std::string folded = FoldAscii(title);
    for (const std::string& word : words)
        if (!word.empty() && folded.find(FoldAscii(word)) != std::string::npos)
            return true;
    return false;
}

// The rules are tried in turn and the first that fits decides. The guard on video windows applies
// to the user's lists and today's programs only; the built-in tables do without it.
bool IsTarget(const TEngineOptions& options, const TWindowEntry& entry, TDirection direction) {
    const std::string exe = FoldAscii(entry.exeName);
    if (options.Check_Messenger) {
        if (AnyRowMatches(kMessengerChat, entry, exe))
            return true;
        if (options.RadioChatWindow && direction == TDirection::kHiding &&
            AnyRowMatches(kMessengerMain, entry, exe))
            return true;
    }
    if (options.Check_Player && AnyRowMatches(kPlayers, entry, exe))
        return true;
    if (options.Check_explorer && AnyRowMatches(kBrowser, entry, exe))
        return true;
    if (IsProgramRuleExe(options, exe) && PassesUserListGuards(entry.title))
        return true;
    return options.Check_title && HasListedTitleWord(options.TitleList, entry.title) &&
           PassesUserListGuards(entry.title);
}

// Today's programs the user ticked, and the user's own program list.
bool IsProgramRuleExe(const TEngineOptions& options, std::string_view foldedExe) {
    // An entry without an executable name would otherwise match an empty line in the user's list.
    if (foldedExe.empty())
        return false;
    return IsTodaysProgramExe(options, foldedExe) ||
           (options.Check_exename && IsListedProgram(options.ProgramList, foldedExe));
}

// One ticked program of today's is enough; the user's list counts only when its option is on and
// it has an entry.
bool HasProgramRules(const TEngineOptions& options) {
    for (std::size_t row = 0; row < TodaysPrograms().size(); ++row)
        if (TodaysProgramOn(options, row))
            return true;
    return options.Check_exename && !options.ProgramList.empty();
}

// Narrower than IsProgramRuleExe: the program's name fits, but the window must also pass the
// checks on its title and class.
bool IsProgramRuleWindow(const TEngineOptions& options, const TWindowEntry& entry) {
    return IsProgramRuleExe(options, FoldAscii(entry.exeName)) &&
           PassesUserListGuards(entry.title) && !IsShellWindowClass(entry.className);
}

bool TitleWordsInForce(const TEngineOptions& options) {
    if (!options.Check_title)
        return false;
    // A list of nothing but empty words counts as no rule, in step with HasListedTitleWord, which
    // never matches them.
    for (const std::string& word : options.TitleList)
        if (!word.empty())
            return true;
    return false;
}

bool AnyRuleInForce(const TEngineOptions& options) {
    return options.Check_Messenger || options.Check_Player || options.Check_explorer ||
           HasProgramRules(options) || TitleWordsInForce(options);
}

bool MayBecomeTarget(const TEngineOptions& options, const TWindowEntry& entry) {
    const std::string exe = FoldAscii(entry.exeName);
    if (options.Check_Messenger) {
        if (AnyRowMayMatch(kMessengerChat, entry, exe))
            return true;
        // No direction is passed in, so the main windows count whenever RadioChatWindow is on, as
        // a hiding pass could take them.
        if (options.RadioChatWindow && AnyRowMayMatch(kMessengerMain, entry, exe))
            return true;
    }
    if (options.Check_Player && AnyRowMayMatch(kPlayers, entry, exe))
        return true;
    if (options.Check_explorer && AnyRowMayMatch(kBrowser, entry, exe))
        return true;
    // The title guard of IsTarget is left out here because the title may change, whereas the class
    // stays fixed and can rule a window out for good.
    return IsProgramRuleExe(options, exe) && !IsShellWindowClass(entry.className) &&
           !IsInputMethodClass(entry.className);
}

bool IsOwnWindow(const TEngineOptions& options, const TWindowEntry& entry) {
    // The match is case-sensitive and looks at the title alone, so any program's window with
    // "Glimra" in its title counts while the option is on.
    return options.Check_glimra && entry.title.find("Glimra") != std::string::npos;
}

// Takes no options, so the answer is the same whether or not Check_Messenger is on. The indexes 0
// and 1 rely on the row order of kMessengerChat.
bool IsWatchedChatWindow(const TWindowEntry& entry) {
    const std::string exe = FoldAscii(entry.exeName);
    return RowMatches(kMessengerChat[0], entry, exe) || RowMatches(kMessengerChat[1], entry, exe);
}

} // namespace glimra
