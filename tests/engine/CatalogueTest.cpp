#include "engine/Catalogue.h"

#include <set>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "common/Text.h"
#include "engine/TodaysPrograms.h"

namespace glimra {
namespace {

TEngineOptions Defaults() {
    TEngineOptions o;
    o.Check_Messenger = o.Check_Player = o.Check_explorer = o.Check_glimra = true;
    return o;
}

TEngineOptions Only(bool TEngineOptions::*flag) {
    TEngineOptions o;
    o.*flag = true;
    return o;
}

struct TCase {
    const char* what;
    TEngineOptions options;
    TWindowEntry entry; // handle, class, exe, title
    bool hiding, showing;
};

TEST(Catalogue, BuiltInTables) {
    TEngineOptions chatAndMain = Defaults();
    chatAndMain.RadioChatWindow = true;
    // clang-format off
    const TCase cases[] = {
        // Table A, messenger chat windows
        {"msn chat", Defaults(), {1, "IMWindowClass", "msnmsgr.exe", "x"}, true, true},
        {"msn exe in capitals", Defaults(), {1, "IMWindowClass", "MSNMSGR.EXE", "x"}, true, true},
        {"msn class in small letters", Defaults(), {1, "imwindowclass", "msnmsgr.exe", "x"}, false, false},
        {"msn other class", Defaults(), {1, "MSNMain", "msnmsgr.exe", "x"}, false, false},
        {"nateon chat", Defaults(), {1, "#32770", "nateonmain.exe", "대화"}, true, true},
        {"buddy whole title", Defaults(), {1, "C", "buddybuddy.exe", "대화하기"}, true, true},
        {"buddy longer title", Defaults(), {1, "C", "buddybuddy.exe", "대화하기 - 친구"}, false, false},
        {"daum contains", Defaults(), {1, "C", "dame40.exe", "친구와 대화 중"}, true, true},
        {"tachy contains", Defaults(), {1, "C", "tachy.exe", "철수님과"}, true, true},
        {"skype chat", Defaults(), {1, "TskMultiChatForm.UnicodeClass", "skype.exe", "x"}, true, true},
        {"messenger off", Only(&TEngineOptions::Check_Player), {1, "IMWindowClass", "msnmsgr.exe", "x"}, false, false},
        // Table B, only with the chat+main radio button and only when hiding
        {"main window, chat only", Defaults(), {1, "C", "msnmsgr.exe", "MSN Messenger"}, false, false},
        {"msn main", chatAndMain, {1, "C", "msnmsgr.exe", "MSN Messenger"}, true, false},
        {"live main", chatAndMain, {1, "C", "msnmsgr.exe", "Windows Live Messenger"}, true, false},
        {"nateon main", chatAndMain, {1, "C", "nateonmain.exe", "NateOn"}, true, false},
        {"buddy main", chatAndMain, {1, "C", "buddybuddy.exe", "버디버디"}, true, false},
        {"daum main", chatAndMain, {1, "C", "dame40.exe", "Daum Touch"}, true, false},
        {"tachy main", chatAndMain, {1, "C", "tachy.exe", "세이클럽 타키"}, true, false},
        {"main title not whole", chatAndMain, {1, "C", "nateonmain.exe", "NateOn 2"}, false, false},
        // Table C, players
        {"gom", Defaults(), {1, "any", "gom.exe", ""}, true, true},
        {"wmplayer", Defaults(), {1, "any", "WMPlayer.exe", "x"}, true, true},
        {"kmplayer", Defaults(), {1, "any", "kmplayer.exe", "x"}, true, true},
        {"afreeca", Defaults(), {1, "WPLAYER", "player.exe", "x"}, true, true},
        {"other player.exe", Defaults(), {1, "Other", "player.exe", "x"}, false, false},
        {"players off", Only(&TEngineOptions::Check_Messenger), {1, "any", "gom.exe", "x"}, false, false},
        // Table D, the browser
        {"ie frame", Defaults(), {1, "IEFrame", "iexplore.exe", "x"}, true, true},
        {"ie other class", Defaults(), {1, "Internet Explorer_Hidden", "iexplore.exe", "x"}, false, false},
        {"ie off", Only(&TEngineOptions::Check_Player), {1, "IEFrame", "iexplore.exe", "x"}, false, false},
        {"unknown program", Defaults(), {1, "Notepad", "notepad.exe", "제목 없음"}, false, false},
    };
    // clang-format on
    for (const TCase& c : cases) {
        EXPECT_EQ(IsTarget(c.options, c.entry, TDirection::kHiding), c.hiding) << c.what;
        EXPECT_EQ(IsTarget(c.options, c.entry, TDirection::kShowing), c.showing) << c.what;
    }
}

TEST(Catalogue, UserLists) {
    TEngineOptions programs = Only(&TEngineOptions::Check_exename);
    programs.ProgramList = {"Notepad.EXE", "hwp.exe"};
    TEngineOptions programsOff = programs;
    programsOff.Check_exename = false;
    TEngineOptions titles = Only(&TEngineOptions::Check_title);
    titles.TitleList = {"", "report", "보고서"};
    TEngineOptions playerAndList = programs;
    playerAndList.Check_Player = true;
    playerAndList.ProgramList.push_back("wmplayer.exe");
    // clang-format off
    const TCase cases[] = {
        {"listed program, folded", programs, {1, "C", "NOTEPAD.exe", "메모"}, true, true},
        {"unlisted program", programs, {1, "C", "calc.exe", "x"}, false, false},
        {"list switched off", programsOff, {1, "C", "notepad.exe", "x"}, false, false},
        {"listed, ActiveMovie Window", programs, {1, "C", "hwp.exe", "ActiveMovie Window"}, false, false},
        {"listed, title with MCI", programs, {1, "C", "hwp.exe", "MCI command handling window"}, false, false},
        {"listed, mci in small letters", programs, {1, "C", "hwp.exe", "mci"}, true, true},
        {"player table ignores guards", playerAndList, {1, "C", "wmplayer.exe", "ActiveMovie Window"}, true, true},
        {"title word, both folded", titles, {1, "C", "x.exe", "Monthly REPORT - Editor"}, true, true},
        {"korean title word", titles, {1, "C", "x.exe", "주간 보고서.hwp"}, true, true},
        {"empty word matches nothing", titles, {1, "C", "x.exe", "anything"}, false, false},
        {"title word with MCI", titles, {1, "C", "x.exe", "report MCI"}, false, false},
    };
    // clang-format on
    for (const TCase& c : cases) {
        EXPECT_EQ(IsTarget(c.options, c.entry, TDirection::kHiding), c.hiding) << c.what;
        EXPECT_EQ(IsTarget(c.options, c.entry, TDirection::kShowing), c.showing) << c.what;
    }
}

// Options with exactly the programs whose option keys are given switched on.
TEngineOptions WithPrograms(std::initializer_list<std::string_view> keys) {
    TEngineOptions o;
    const auto programs = TodaysPrograms();
    o.TodaysPrograms.assign(programs.size(), false);
    for (size_t row = 0; row < programs.size(); ++row)
        for (std::string_view key : keys)
            if (key == programs[row].optionKey)
                o.TodaysPrograms[row] = true;
    return o;
}

TEST(Catalogue, TodaysPrograms) {
    const TEngineOptions kakaoAndPot = WithPrograms({"Check_KakaoTalk", "Check_PotPlayer"});
    const TEngineOptions discord = WithPrograms({"Check_Discord"});
    const TEngineOptions teams = WithPrograms({"Check_Teams"});
    TEngineOptions shortVector; // a vector that ends before the row reads as off
    shortVector.TodaysPrograms = {true};
    // clang-format off
    const TCase cases[] = {
        {"main window, any class", kakaoAndPot, {1, "EVA_Window_Dblclk", "KakaoTalk.exe", "카카오톡"}, true, true},
        {"caption-less pop-up", kakaoAndPot, {1, "EVA_Window", "kakaotalk.exe", ""}, true, true},
        {"every exe of a row", kakaoAndPot, {1, "C", "PotPlayer.EXE", "x"}, true, true},
        {"64-bit mini player", kakaoAndPot, {1, "C", "potplayermini64.exe", "x"}, true, true},
        {"row switched off", kakaoAndPot, {1, "C", "discord.exe", "x"}, false, false},
        {"unknown exe", kakaoAndPot, {1, "C", "kakaotalk2.exe", "x"}, false, false},
        {"name without its extension", kakaoAndPot, {1, "C", "kakaotalk", "x"}, false, false},
        {"canary build", discord, {1, "C", "DiscordCanary.exe", "x"}, true, true},
        {"ptb build", discord, {1, "C", "discordptb.exe", "x"}, true, true},
        {"new teams", teams, {1, "C", "ms-teams.exe", "x"}, true, true},
        {"classic teams", teams, {1, "C", "Teams.exe", "x"}, true, true},
        {"nothing chosen", TEngineOptions{}, {1, "C", "kakaotalk.exe", "x"}, false, false},
        {"first row only", shortVector, {1, "C", "kakaotalk.exe", "x"}, true, true},
        {"row past the vector", shortVector, {1, "C", "line.exe", "x"}, false, false},
        {"video window of a player", kakaoAndPot, {1, "C", "potplayermini64.exe", "ActiveMovie Window"}, false, false},
        {"MCI window of a player", kakaoAndPot, {1, "C", "potplayer.exe", "MCI command handling window"}, false, false},
    };
    // clang-format on
    for (const TCase& c : cases) {
        EXPECT_EQ(IsTarget(c.options, c.entry, TDirection::kHiding), c.hiding) << c.what;
        EXPECT_EQ(IsTarget(c.options, c.entry, TDirection::kShowing), c.showing) << c.what;
    }
}

// Every executable is named once, in lower case (the catalogue compares folded names), and
// every option key is a key of its own.
TEST(Catalogue, TodaysProgramsTableIsConsistent) {
    std::set<std::string> exes, keys;
    for (const TTodaysProgram& program : TodaysPrograms()) {
        EXPECT_TRUE(keys.insert(program.optionKey).second) << program.optionKey;
        EXPECT_FALSE(program.exeNames.empty()) << program.optionKey;
        for (const char* exe : program.exeNames) {
            EXPECT_EQ(std::string(exe), FoldAscii(exe));
            EXPECT_TRUE(exes.insert(exe).second) << exe;
        }
    }
}

TEST(Catalogue, OwnWindowAndWatchedChatWindows) {
    TEngineOptions o = Defaults();
    EXPECT_TRUE(IsOwnWindow(o, {1, "TApplication", "Ostrel.exe", "Glimra"}));
    EXPECT_TRUE(IsOwnWindow(o, {1, "Notepad", "notepad.exe", "Glimra 메모.txt"}));
    EXPECT_FALSE(IsOwnWindow(o, {1, "TApplication", "Ostrel.exe", "glimra"}));
    o.Check_glimra = false;
    EXPECT_FALSE(IsOwnWindow(o, {1, "TApplication", "Ostrel.exe", "Glimra"}));

    EXPECT_TRUE(IsWatchedChatWindow({1, "IMWindowClass", "MsnMsgr.exe", ""}));
    EXPECT_TRUE(IsWatchedChatWindow({1, "#32770", "nateonmain.exe", "x"}));
    EXPECT_FALSE(IsWatchedChatWindow({1, "TskMultiChatForm.UnicodeClass", "skype.exe", "x"}));
    EXPECT_FALSE(IsWatchedChatWindow({1, "C", "buddybuddy.exe", "대화하기"}));
}

// What the watcher follows while hidden is settled by program and class alone: a row with a
// condition on the title may match later, a class row never will with another class.
TEST(Catalogue, WindowsThatMayBecomeTargets) {
    TEngineOptions all = Defaults();
    all.Check_exename = all.Check_title = true;
    all.ProgramList = {"KakaoTalk.exe", "explorer.exe"};
    all.TitleList = {"보고서"};
    TEngineOptions withMain = all;
    withMain.RadioChatWindow = true;
    TEngineOptions listOff = all;
    listOff.Check_exename = false;
    struct TFollowCase {
        const char* what;
        TEngineOptions options;
        TWindowEntry entry; // no title
        bool follows;
    };
    // clang-format off
    const std::vector<TFollowCase> cases = {
        {"chat class", all, {1, "IMWindowClass", "MSNMSGR.exe", ""}, true},
        {"other class of a chat row", all, {1, "Other", "msnmsgr.exe", ""}, false},
        {"main window rows when they apply", withMain, {1, "Other", "msnmsgr.exe", ""}, true},
        {"title row", all, {1, "Any", "buddybuddy.exe", ""}, true},
        {"player row without condition", all, {1, "Any", "gom.exe", ""}, true},
        {"player row of a class", all, {1, "Other", "player.exe", ""}, false},
        {"browser class", all, {1, "IEFrame", "iexplore.exe", ""}, true},
        {"listed program, folded", all, {1, "EVA_Window", "kakaotalk.EXE", ""}, true},
        {"listed program, list off", listOff, {1, "EVA_Window", "kakaotalk.exe", ""}, false},
        {"listed shell's taskbar", all, {1, "Shell_TrayWnd", "explorer.exe", ""}, false},
        {"listed shell's folder window", all, {1, "CabinetWClass", "explorer.exe", ""}, true},
        {"listed program's input-method window", all, {1, "IME", "kakaotalk.exe", ""}, false},
        {"title words alone follow nothing", all, {1, "Notepad", "notepad.exe", ""}, false},
        {"no executable name", all, {1, "EVA_Window", "", ""}, false},
    };
    // clang-format on
    for (const TFollowCase& c : cases)
        EXPECT_EQ(MayBecomeTarget(c.options, c.entry), c.follows) << c.what;
    EXPECT_FALSE(AnyRuleInForce(TEngineOptions{}));
    TEngineOptions emptyLists;
    emptyLists.Check_exename = emptyLists.Check_title = true;
    emptyLists.TitleList = {""};
    EXPECT_FALSE(AnyRuleInForce(emptyLists));
    EXPECT_TRUE(AnyRuleInForce(Only(&TEngineOptions::Check_Player)));
}

} // namespace
} // namespace glimra
