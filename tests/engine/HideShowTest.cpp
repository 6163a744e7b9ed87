#include "engine/HideShow.h"

#include <algorithm>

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
    TEvents Hide() {
        events.clear();
        taken = HideTargets(options, desktop, shell);
        return events;
    }
    TEvents Show(const std::vector<TTakenDown>& windows) {
        events.clear();
        lastShow = ShowTakenDown(options, desktop, windows);
        return events;
    }

    TEngineOptions options;
    TEvents events;
    TFakeDesktop desktop{events};
    TFakeShellHost shell{events};
    std::vector<TTakenDown> taken;
    TShownWindows lastShow;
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
    EXPECT_EQ(Hide(), (TEvents{"hide:2", "hide:3", "min:3", "hide:3", "hide:4"}));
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
    EXPECT_EQ(Hide(), (TEvents{"hide:1", "min:1", "hide:1", "hide:2", "min:2", "hide:2", "hide:3",
                               "min:3", "hide:3", "hide:4", "min:4", "hide:4", "hide:5", "min:5",
                               "hide:5", "hide:6"}));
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
    EXPECT_EQ(Hide(), (TEvents{"hide:1", "hide:2", "hide:4"}));
}

TEST_F(HideShow, OwnWindowsSwitchTheTrayAndGoDownBeforeTheirOwnCommand) {
    desktop.windows = {Window(1, "Ostrel.exe", "TApplication", "Glimra"),
                       Window(2, "iexplore.exe", "IEFrame", "Glimra 홈페이지"),
                       Window(3, "gom.exe", "Gom", "영화")};
    EXPECT_EQ(Hide(),
              (TEvents{"tray-off", "own-down", "tray-off", "own-down", "hide:2", "hide:3"}));
    options.Check_glimra = false;
    EXPECT_EQ(Hide(), (TEvents{"hide:2", "hide:3"}));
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
    EXPECT_EQ(Hide(), (TEvents{"hide:1", "hide:2", "hide:10", "hide:11", "hide:19"}));
    std::vector<WindowHandle> hidden;
    for (const TTakenDown& window : taken)
        hidden.push_back(window.handle);
    EXPECT_EQ(hidden, (std::vector<WindowHandle>{1, 2, 10, 11, 19}));
    // What went down comes back, the pop-up and the owned window too, without a new look.
    const TEvents shown = Show(taken);
    for (const char* back : {"show:10", "show:11", "show:19"})
        EXPECT_NE(std::find(shown.begin(), shown.end(), back), shown.end()) << back;
    EXPECT_EQ(desktop.visibleLooks, 1);
    // A program rule off looks at nothing more.
    options.Check_exename = false;
    EXPECT_EQ(Hide(), (TEvents{"hide:2"}));
    EXPECT_EQ(desktop.visibleLooks, 1);
}

TEST_F(HideShow, NoTargetsNoCommands) {
    desktop.windows = {Window(1, "notepad.exe", "Notepad", "메모장")};
    EXPECT_EQ(Hide(), TEvents{});
    EXPECT_TRUE(taken.empty());
    EXPECT_EQ(Show({}), TEvents{});
}

// The hide notes of each window it takes down from the screen its state as it was just before
// its commands, its place in the stacking order and whether it had the focus, all as they were
// when the hide began.
TEST_F(HideShow, TheHideNotesHowEachWindowLooked) {
    options.Check_exename = true;
    options.ProgramList = {"kmplayer.exe"};
    desktop.windows = {Window(3, "iexplore.exe", "IEFrame", "Naver"),
                       Window(5, "kmplayer.exe", "KMP", "movie"),
                       Window(6, "iexplore.exe", "IEFrame", "kept down by its program"),
                       Window(9, "iexplore.exe", "IEFrame", "Daum")};
    desktop.stacking = {11, 9, 12, 3, 5, 6}; // 11, 12: windows of other programs
    desktop.focused = 9;
    desktop.offScreen = {6};
    desktop.states = {{3, TWindowShowState::kMaximized}, {5, TWindowShowState::kMinimized}};
    Hide();
    using S = TWindowShowState;
    EXPECT_EQ(taken, (std::vector<TTakenDown>{{3, {S::kMaximized, 3, false}},
                                              {5, {S::kMinimized, 4, false}},
                                              {9, {S::kNormal, 1, true}}}));
    // Nothing known of the stacking order or the focus: the looks say so.
    desktop.stacking.clear();
    desktop.focused.reset();
    Hide();
    EXPECT_EQ(taken.front(), (TTakenDown{3, {S::kMaximized, TWindowLook::kUnknownRank, false}}));
}

// Each window comes back in the state it had; with the taskbar choice all come back minimized.
// None is activated by its show, or each would jump to the front in whatever order its program
// took the command.
TEST_F(HideShow, EachWindowComesBackInTheStateItHad) {
    desktop.windows = {Window(1, "iexplore.exe", "IEFrame", "Naver"),
                       Window(2, "kmplayer.exe", "KMP", "movie"), // went down through minimized
                       Window(3, "gom.exe", "Gom", "MCI Socket ActiveMovie")};
    using S = TWindowShowState;
    const struct {
        WindowHandle handle;
        S state;
        const char* onDesktop;
        const char* onTaskbar;
    } cases[] = {
        {1, S::kNormal, "show:1", "min:1"},
        {1, S::kMaximized, "as-is:1", "min:1"}, // a hidden window keeps its maximized state
        {1, S::kMinimized, "show:1", "min:1"},  // the desktop choice: normal
        {2, S::kNormal, "show:2", "min:2"},
        {2, S::kMaximized, "max:2", "min:2"}, // minimized by the hide: maximized explicitly
        {2, S::kMinimized, "show:2", "min:2"},
        // A window on the screen at the hide comes back whatever its title says.
        {3, S::kNormal, "show:3", "min:3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.onDesktop);
        options.ShowStateRadio2 = false;
        EXPECT_EQ(Show({{c.handle, {c.state}}}),
                  (TEvents{c.onDesktop, "top:" + std::to_string(c.handle)}));
        options.ShowStateRadio2 = true;
        EXPECT_EQ(Show({{c.handle, {c.state}}}), TEvents{c.onTaskbar});
    }
}

// The windows come back in the stacking order they had among themselves: each is raised after
// its show, from the back, those of unknown place first. Chat windows come last and in front,
// the frontmost of them last; the focus goes back last of all.
TEST_F(HideShow, StackingOrderAndFocusComeBack) {
    desktop.windows = {Window(1, "iexplore.exe", "IEFrame", "Naver"),
                       Window(2, "iexplore.exe", "IEFrame", "Daum"),
                       Window(3, "msnmsgr.exe", "IMWindowClass", "철수"),
                       Window(4, "iexplore.exe", "IEFrame", "Nate"),
                       Window(5, "nateonmain.exe", "#32770", "영희"),
                       Window(6, "iexplore.exe", "IEFrame", "caught later")};
    using S = TWindowShowState;
    // In the order of the record, which is not the stacking order.
    const std::vector<TTakenDown> windows{
        {1, {S::kNormal, 7, false}}, {2, {S::kNormal, 2, true}},
        {3, {S::kNormal, 5, false}}, {4, {S::kNormal, 4, false}},
        {5, {S::kNormal, 0, false}}, {6, {S::kNormal, TWindowLook::kUnknownRank, false}}};
    EXPECT_EQ(Show(windows),
              (TEvents{"show:6", "top:6", "show:1", "top:1", "show:4", "top:4", "show:2", "top:2",
                       "show:3", "top:3", "show:5", "top:5", "focus:2"}));
    // The order that leaves, for the follow-up to keep: nothing says where 6 belongs.
    EXPECT_EQ(lastShow.frontFirst, (std::vector<WindowHandle>{2, 5, 3, 4, 1}));
    EXPECT_EQ(lastShow.focused, 2u);
    // The taskbar choice minimizes them, front to back, and gives no focus.
    options.ShowStateRadio2 = true;
    EXPECT_EQ(Show(windows), (TEvents{"min:5", "min:2", "min:4", "min:3", "min:1", "min:6"}));
    EXPECT_TRUE(lastShow.frontFirst.empty());
}

} // namespace
} // namespace glimra
