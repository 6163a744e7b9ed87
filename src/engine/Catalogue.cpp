#include "engine/Catalogue.h"

#include "common/Text.h"
#include "engine/TodaysPrograms.h"

namespace glimra {

namespace {

using C = TRowCondition;

constexpr TCatalogueRow kMessengerChat[] = {
    {" MSN 메신저", "msnmsgr.exe", C::kClassIs, "IMWindowClass"},
    {" Nate On 메신저", "nateonmain.exe", C::kClassIs, "#32770"},
    {" 버디버디 메신저", "buddybuddy.exe", C::kTitleIs, "대화하기"},
    {" 다음 메신저", "dame40.exe", C::kTitleContains, "대화"},
    {" 타키 메신저", "tachy.exe", C::kTitleContains, "님"},
    {" Skype 메신저", "skype.exe", C::kClassIs, "TskMultiChatForm.UnicodeClass"},
};

constexpr TCatalogueRow kMessengerMain[] = {
    {"", "nateonmain.exe", C::kTitleIs, "NateOn"},
    {"", "msnmsgr.exe", C::kTitleIs, "MSN Messenger"},
    {"", "msnmsgr.exe", C::kTitleIs, "Windows Live Messenger"},
    {"", "buddybuddy.exe", C::kTitleIs, "버디버디"},
    {"", "dame40.exe", C::kTitleIs, "Daum Touch"},
    {"", "tachy.exe", C::kTitleIs, "세이클럽 타키"},
};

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
    return title != "ActiveMovie Window" && title.find("MCI") == std::string_view::npos;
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
    if (options.Check_exename && IsListedProgram(options.ProgramList, exe) &&
        PassesUserListGuards(entry.title))
        return true;
    if (IsTodaysProgramExe(options, exe) && PassesUserListGuards(entry.title))
        return true;
    return options.Check_title && HasListedTitleWord(options.TitleList, entry.title) &&
           PassesUserListGuards(entry.title);
}

bool IsOwnWindow(const TEngineOptions& options, const TWindowEntry& entry) {
    return options.Check_glimra && entry.title.find("Glimra") != std::string::npos;
}

bool IsWatchedChatWindow(const TWindowEntry& entry) {
    const std::string exe = FoldAscii(entry.exeName);
    return RowMatches(kMessengerChat[0], entry, exe) || RowMatches(kMessengerChat[1], entry, exe);
}

} // namespace glimra
