#include "engine/HideShow.h"

#include <gtest/gtest.h>

#include "FakeDesktop.h"

namespace glimra {
namespace {

using namespace glimra::testing;

class HideShow : public ::testing::Test {
protected:
    HideShow() {
        options.Check_Messenger = options.Check_Player = options.Check_explorer = true;
        options.Check_glimra = true;
    }
    TEvents Pass(bool show) {
        events.clear();
        HideShowTargets(show, options, desktop, shell);
        return events;
    }

    TEngineOptions options;
    TEvents events;
    TFakeDesktop desktop{events};
    TFakeShellHost shell{events};
};

TEST_F(HideShow, HidesTargetsInListOrderWithThreeStepPlayers) {
    desktop.windows = {
        Window(1, "notepad.exe", "Notepad", "메모장"),
        Window(2, "iexplore.exe", "IEFrame", "Naver"),
        Window(3, "KMPlayer.exe", "TApplication", "KMPlayer"),
        Window(4, "msnmsgr.exe", "IMWindowClass", "철수"),
        Window(5, "emule.exe", "Afx", "eMule CAsyncSocket"),
    };
    options.Check_exename = true;
    options.ProgramList = {"emule.exe"};
    EXPECT_EQ(Pass(false), (TEvents{"hide:2", "hide:3", "min:3", "hide:3", "hide:4"}));
    EXPECT_EQ(desktop.refreshes, 1);
}

TEST_F(HideShow, EveryThreeStepPlayerGoesDownThroughTheMinimizedState) {
    options.Check_exename = true;
    options.ProgramList = {"ddokddoki.exe", "ALSee.exe", "player.exe"};
    desktop.windows = {
        Window(1, "kmplayer.exe", "KMP", "movie"),     // built-in player row
        Window(2, "Player.exe", "WPLAYER", "afreeca"), // built-in player row with its class
        Window(3, "player.exe", "Other", "listed"),    // through the program list
        Window(4, "ddokddoki.exe", "DD", "clip"),      // only ever through the program list
        Window(5, "alsee.exe", "ALSee", "photo"),      // only ever through the program list
        Window(6, "gom.exe", "Gom", "movie"),          // a player, but hidden in one step
    };
    EXPECT_EQ(Pass(false), (TEvents{"hide:1", "min:1", "hide:1", "hide:2", "min:2", "hide:2",
                                    "hide:3", "min:3", "hide:3", "hide:4", "min:4", "hide:4",
                                    "hide:5", "min:5", "hide:5", "hide:6"}));
}

TEST_F(HideShow, EmulesSocketWindowNeedsBothWordsToBeSpared) {
    options.Check_exename = true;
    options.ProgramList = {"emule.exe"};
    desktop.windows = {
        Window(1, "emule.exe", "Afx", "eMule v0.50a"),
        Window(2, "emule.exe", "Afx", "CAsyncSocket helper"),
        Window(3, "emule.exe", "Afx", "eMule CAsyncSocket"),
        Window(4, "emule.exe", "Afx", "CAsyncSocket of emule"), // the words are case-sensitive
    };
    EXPECT_EQ(Pass(false), (TEvents{"hide:1", "hide:2", "hide:4"}));
}

TEST_F(HideShow, ShowsWithExclusionsAndChatWindowsLast) {
    desktop.windows = {
        Window(1, "nateonmain.exe", "#32770", "영희"),
        Window(2, "iexplore.exe", "IEFrame", "Naver"),
        Window(3, "msnmsgr.exe", "IMWindowClass", "철수"),
        Window(4, "player.exe", "WPLAYER", "afreeca multiview"),
        Window(5, "gom.exe", "Gom", "GomSocket"),
        Window(6, "wmplayer.exe", "WMP", "ActiveMovie Window"),
        Window(7, "kmplayer.exe", "KM", "AC3Filter"),
        Window(8, "gom.exe", "Gom", "MCI"),
        Window(9, "gom.exe", "Gom", "곰플레이어"),
    };
    EXPECT_EQ(Pass(true), (TEvents{"show:2", "show:9", "show:1", "top:1", "show:3", "top:3"}));
}

TEST_F(HideShow, TaskbarChoiceMinimizesEverythingWithoutDeferring) {
    options.ShowStateRadio2 = true;
    desktop.windows = {Window(1, "nateonmain.exe", "#32770", "영희"),
                       Window(2, "iexplore.exe", "IEFrame", "Naver")};
    EXPECT_EQ(Pass(true), (TEvents{"min:1", "min:2"}));
}

TEST_F(HideShow, OwnWindowsSwitchTheTrayAndGoDownAndComeBackBeforeTheirOwnCommand) {
    desktop.windows = {Window(1, "Ostrel.exe", "TApplication", "Glimra"),
                       Window(2, "iexplore.exe", "IEFrame", "Glimra 홈페이지"),
                       Window(3, "gom.exe", "Gom", "영화")};
    EXPECT_EQ(Pass(false),
              (TEvents{"tray-off", "own-down", "tray-off", "own-down", "hide:2", "hide:3"}));
    EXPECT_EQ(Pass(true),
              (TEvents{"tray-on", "own-back", "tray-on", "own-back", "show:2", "show:3"}));
    options.Check_glimra = false;
    EXPECT_EQ(Pass(false), (TEvents{"hide:2", "hide:3"}));
}

TEST_F(HideShow, MainWindowsHiddenButNeverShown) {
    options.RadioChatWindow = true;
    desktop.windows = {Window(1, "nateonmain.exe", "Main", "NateOn")};
    EXPECT_EQ(Pass(false), (TEvents{"hide:1"}));
    EXPECT_EQ(Pass(true), TEvents{});
}

// A program rule takes the windows the list leaves out as well, visible ones only; the built-in
// tables keep to the list. The result is what went down from the screen.
TEST_F(HideShow, ProgramRuleTakesEveryVisibleWindowOfItsProgram) {
    options.Check_exename = true;
    options.ProgramList = {"KakaoTalk.exe", "explorer.exe"};
    desktop.windows = {Window(1, "kakaotalk.exe", "EVA_Main", "카카오톡"),
                       Window(2, "msnmsgr.exe", "IMWindowClass", "철수")};
    desktop.unlisted = {
        Window(10, "KakaoTalk.exe", "EVA_Window", ""),          // a message pop-up, no caption
        Window(11, "kakaotalk.exe", "EVA_Child", "영희"),       // an owned chat window
        Window(12, "kakaotalk.exe", "V", "ActiveMovie Window"), // the video exclusions stay
        Window(13, "kakaotalk.exe", "V", "MCI"),
        Window(14, "kakaotalk.exe", "EVA_Tray", "tray"),    // its program keeps it hidden
        Window(15, "msnmsgr.exe", "IMWindowClass", "영희"), // table A: listed windows only
        Window(16, "notepad.exe", "Notepad", ""),
        Window(17, "explorer.exe", "Shell_TrayWnd", ""), // never the taskbar or desktop
        Window(18, "explorer.exe", "Progman", "Program Manager"),
        Window(19, "explorer.exe", "CabinetWClass", "문서"),
    };
    desktop.offScreen = {14};
    events.clear();
    const std::vector<WindowHandle> hidden = HideShowTargets(false, options, desktop, shell);
    EXPECT_EQ(events, (TEvents{"hide:1", "hide:2", "hide:10", "hide:11", "hide:19"}));
    EXPECT_EQ(hidden, (std::vector<WindowHandle>{1, 2, 10, 11, 19}));
    // The show goes by the list alone, and a program rule off looks at nothing more.
    EXPECT_EQ(desktop.visibleLooks, 1);
    Pass(true);
    options.Check_exename = false;
    EXPECT_EQ(Pass(false), (TEvents{"hide:2"}));
    EXPECT_EQ(desktop.visibleLooks, 1);
}

TEST_F(HideShow, NoTargetsNoCommands) {
    desktop.windows = {Window(1, "notepad.exe", "Notepad", "메모장")};
    EXPECT_EQ(Pass(false), TEvents{});
    EXPECT_EQ(Pass(true), TEvents{});
}

} // namespace
} // namespace glimra
