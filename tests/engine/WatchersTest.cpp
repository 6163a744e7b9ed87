#include "engine/Watchers.h"

#include <gtest/gtest.h>

#include "FakeDesktop.h"

namespace glimra {
namespace {

using namespace glimra::testing;

class Watchers : public ::testing::Test, protected TTriggerRig {
protected:
    Watchers() {
        options.Check_Messenger = options.CheckMouse = true;
        desktop.windows = {Window(1, "nateonmain.exe", "#32770", "영희"),
                           Window(2, "skype.exe", "TskMultiChatForm.UnicodeClass", "x"),
                           Window(3, "msnmsgr.exe", "IMWindowClass", "철수")};
        for (const TWindowEntry& window : desktop.windows)
            watch.Add(window);
        for (WindowHandle handle = 1; handle <= 5; ++handle)
            desktop.processes[handle] = {static_cast<std::uint32_t>(handle * 10), 1};
    }
    TEvents MouseAt(TPoint p) { return Tick(p); }
    TEvents PointerUnreadable() { return Tick(std::nullopt); }
    TEvents Tick(std::optional<TPoint> p) {
        events.clear();
        desktop.cursor = p;
        mouse.Tick();
        return events;
    }
    // The hotkey, with the watcher told as in the program.
    TEvents Press() {
        trigger.OnToggled = [this] { newWindows.TriggerToggled(); };
        events.clear();
        trigger.SysHotKeyHotKey();
        return events;
    }
    TEvents Check() {
        events.clear();
        newWindows.Tick();
        return events;
    }
    TEvents Report(TWindowEvent event, WindowHandle handle) {
        events.clear();
        watch.Report(event, handle);
        return events;
    }

    TFakeTimer mouseTimer{events, "mouse"};
    TFakeTimer newWindowTimer{events, "watch"};
    TFakeWindowWatch watch{events};
    TMouseWatcher mouse{options, desktop, trigger, mouseTimer};
    TNewWindowWatcher newWindows{options, desktop, trigger, newWindowTimer, watch};
};

TEST_F(Watchers, CornerArrivalTriggersOnceWithItsTimerPaused) {
    EXPECT_EQ(mouse.LastMousePos(), (TPoint{-1, -1}));
    EXPECT_EQ(MouseAt({0, 0}), (TEvents{"mouse-off", "hide:1", "hide:2", "hide:3", "mouse-on"}));
    EXPECT_FALSE(trigger.WindowsShown());
    EXPECT_EQ(MouseAt({0, 0}), TEvents{}); // staying there
    EXPECT_EQ(MouseAt({0, 1}), TEvents{});
    EXPECT_EQ(MouseAt({0, 0}), (TEvents{"mouse-off", "show:2", "top:2", "show:1", "top:1", "show:3",
                                        "top:3", "mouse-on"}));
    EXPECT_TRUE(trigger.WindowsShown());
}

TEST_F(Watchers, OptionOffIgnoresThePointerAndKeepsTheLastPosition) {
    MouseAt({10, 10});
    options.CheckMouse = false;
    EXPECT_EQ(MouseAt({0, 0}), TEvents{});
    EXPECT_EQ(mouse.LastMousePos(), (TPoint{10, 10}));
    // Switched on while the pointer is still parked: the last position seen was elsewhere.
    options.CheckMouse = true;
    EXPECT_EQ(MouseAt({0, 0}).size(), 5u);
    EXPECT_FALSE(trigger.WindowsShown());
}

// The pointer cannot be read while the workstation is locked or a secure desktop is up; that is
// no arrival at the corner, and the corner seen before still counts as seen.
TEST_F(Watchers, AFailedPointerReadIsNoPosition) {
    EXPECT_EQ(MouseAt({10, 10}), TEvents{});
    EXPECT_EQ(PointerUnreadable(), TEvents{});
    EXPECT_EQ(mouse.LastMousePos(), (TPoint{10, 10}));
    EXPECT_EQ(PointerUnreadable(), TEvents{});
    EXPECT_TRUE(trigger.WindowsShown());

    EXPECT_EQ(MouseAt({0, 0}).size(), 5u);
    EXPECT_FALSE(trigger.WindowsShown());
    // Locked while parked in the corner, unlocked with the pointer still there: one arrival.
    EXPECT_EQ(PointerUnreadable(), TEvents{});
    EXPECT_EQ(MouseAt({0, 0}), TEvents{});
    EXPECT_FALSE(trigger.WindowsShown());
}

// An error in the trigger reaches the window's guard; the watcher must still be running after
// it, and the arrival that led to it must not fire again at the next tick.
TEST_F(Watchers, AFailingTriggerLeavesTheCornerWatchedAndDoesNotRefire) {
    desktop.failCommands = true;
    events.clear();
    desktop.cursor = TPoint{0, 0};
    EXPECT_THROW(mouse.Tick(), std::runtime_error);
    EXPECT_EQ(events, (TEvents{"mouse-off", "mouse-on"}));

    desktop.failCommands = false;
    EXPECT_EQ(MouseAt({0, 0}), TEvents{});
    EXPECT_EQ(MouseAt({3, 4}), TEvents{});
    EXPECT_EQ(MouseAt({0, 0}).size(), 5u);
}

TEST_F(Watchers, CornerTimerRunsOnlyWhileTheCornerIsSwitchedOn) {
    options.CheckMouse = false;
    mouse.OptionsChanged();
    options.CheckMouse = true;
    mouse.OptionsChanged();
    EXPECT_EQ(events, (TEvents{"mouse-off", "mouse-on"}));
}

TEST_F(Watchers, CornerObeysTheTrayMenuSwitch) {
    shell.hotKeyEnabled = false;
    EXPECT_EQ(MouseAt({0, 0}), (TEvents{"mouse-off", "mouse-on"}));
    EXPECT_TRUE(trigger.WindowsShown());
}

TEST_F(Watchers, NewWindowWatcherListensOnlyWhileHiddenAndChecksTheChatWindowsItKnows) {
    // An MSN chat window still untitled at the hide, and one its messenger keeps hidden.
    watch.Add(Window(4, "msnmsgr.exe", "IMWindowClass", ""), true, false);
    desktop.unlisted.push_back(watch.windows[4].entry);
    watch.Add(Window(5, "msnmsgr.exe", "IMWindowClass", "숨은 대화"), false);
    EXPECT_EQ(Check(), TEvents{}); // shown: nothing to do

    EXPECT_EQ(Press(), (TEvents{"hide:1", "hide:2", "hide:3", "listen-on", "watch-on"}));
    // The pass's hides of 1 and 2 have run; 3's program has not got to it yet.
    watch.windows[1].visible = watch.windows[2].visible = false;
    EXPECT_EQ(Check(), TEvents{"hide:3"});
    watch.windows[3].visible = false;
    EXPECT_EQ(Check(), TEvents{});
    // Its messenger shows a chat window again, and the untitled one gets its title: no event
    // under Wine, the check finds both.
    watch.windows[1].visible = true;
    watch.windows[4].listed = true;
    EXPECT_EQ(Check(), (TEvents{"hide:1", "hide:4"}));

    // Three checks, each one look at every window a rule may take (the chat windows 1 to 5) and
    // at nothing else.
    EXPECT_EQ(watch.stateReads, 15);
    // What the watcher took down comes back with the rest.
    EXPECT_EQ(Press(), (TEvents{"show:2", "top:2", "show:1", "top:1", "show:3", "top:3", "show:4",
                                "top:4", "listen-off", "watch-off"}));
}

TEST_F(Watchers, NewWindowWatcherHidesChatWindowsWhenTheirEventsArrive) {
    Press();
    watch.Add(Window(10, "msnmsgr.exe", "IMWindowClass", "새 대화"), false);
    watch.Add(Window(11, "notepad.exe", "IMWindowClass", "메모"));
    watch.Add(Window(12, "nateonmain.exe", "#32770", ""), true, false);
    // Hidden at its creation, before its program shows it: the hide runs after that show.
    EXPECT_EQ(Report(TWindowEvent::kCreated, 10), TEvents{"hide:10"});
    EXPECT_EQ(Report(TWindowEvent::kCreated, 11), TEvents{});
    EXPECT_EQ(Report(TWindowEvent::kCreated, 12), TEvents{}); // not listed while untitled
    watch.windows[12].listed = true;
    EXPECT_EQ(Report(TWindowEvent::kRenamed, 12), TEvents{"hide:12"});
    EXPECT_EQ(Report(TWindowEvent::kShown, 11), TEvents{});
    watch.windows[10].visible = true;
    EXPECT_EQ(Report(TWindowEvent::kShown, 10), TEvents{"hide:10"});

    // A window that went, and a new one of another program under the same handle.
    watch.windows.erase(10);
    EXPECT_EQ(Report(TWindowEvent::kDestroyed, 10), TEvents{});
    watch.Add(Window(10, "notepad.exe", "Notepad", "메모"));
    EXPECT_EQ(Report(TWindowEvent::kCreated, 10), TEvents{});
    watch.windows[1].visible = watch.windows[2].visible = watch.windows[3].visible = false;
    watch.windows[12].visible = false;
    EXPECT_EQ(Check(), TEvents{});
}

TEST_F(Watchers, NewWindowWatcherSlowsDownOnAChatWindowWhoseProgramDoesNotCatchUp) {
    Press();
    watch.windows[1].visible = watch.windows[2].visible = false;
    std::vector<int> hidesAt;
    for (int check = 1; check <= 45; ++check)
        if (Check() == TEvents{"hide:3"})
            hidesAt.push_back(check);
    EXPECT_EQ(hidesAt, (std::vector<int>{1, 2, 3, 20, 40}));
    // Caught up, then shown again by its messenger: hidden at the next check.
    watch.windows[3].visible = false;
    EXPECT_EQ(Check(), TEvents{});
    watch.windows[3].visible = true;
    EXPECT_EQ(Check(), TEvents{"hide:3"});
}

TEST_F(Watchers, NewWindowWatcherFollowsTheMessengerOptionWhileHidden) {
    options.Check_Messenger = false;
    EXPECT_EQ(Press(), TEvents{});
    options.Check_Messenger = true;
    newWindows.OptionsChanged();
    EXPECT_EQ(events, (TEvents{"listen-on", "watch-on"}));
    EXPECT_EQ(Check(), (TEvents{"hide:1", "hide:2", "hide:3"}));
    options.Check_Messenger = false;
    events.clear();
    newWindows.OptionsChanged();
    EXPECT_EQ(events, (TEvents{"listen-off", "watch-off"}));
    EXPECT_EQ(Report(TWindowEvent::kShown, 1), TEvents{});
    // What the watcher took down comes back, whatever the option says by now.
    EXPECT_EQ(Press(), (TEvents{"show:2", "top:2", "show:1", "top:1", "show:3", "top:3"}));
}

TEST_F(Watchers, NewWindowWatcherTimerSleepsWhileNoWindowIsKnown) {
    watch.windows.clear();
    EXPECT_EQ(Press(), (TEvents{"hide:1", "hide:2", "hide:3", "listen-on"}));
    watch.Add(Window(10, "msnmsgr.exe", "IMWindowClass", "새 대화"), false);
    EXPECT_EQ(Report(TWindowEvent::kCreated, 10), (TEvents{"hide:10", "watch-on"}));
    watch.windows.erase(10); // gone without a word, as under Wine
    EXPECT_EQ(Check(), TEvents{"watch-off"});
}

// A trigger that fails after its pass has still hidden the windows: the watcher must keep them
// down. And a check that fails leaves the watcher running.
TEST_F(Watchers, NewWindowWatcherStaysOnThroughFailures) {
    options.HideState = THideState::kOpenWebPage;
    desktop.failPages = true;
    trigger.OnToggled = [this] { newWindows.TriggerToggled(); };
    events.clear();
    EXPECT_THROW(trigger.SysHotKeyHotKey(), std::runtime_error);
    EXPECT_EQ(events, (TEvents{"hide:1", "hide:2", "hide:3", "listen-on", "watch-on"}));

    desktop.failCommands = true;
    EXPECT_THROW(Check(), std::runtime_error);
    desktop.failCommands = false;
    EXPECT_EQ(Check(), (TEvents{"hide:1", "hide:2", "hide:3"}));
}

// What the watcher takes down joins the record of the hide, so a restart after a killed run
// brings it back too.
TEST_F(Watchers, NewWindowWatcherCatchesJoinTheHiddenRecord) {
    TFakeHiddenRecord record{events};
    trigger.SetHiddenRecord(&record);
    desktop.processes = {{1, {10, 1}}, {2, {20, 2}}, {3, {30, 3}}, {10, {100, 4}}};
    EXPECT_EQ(Press(),
              (TEvents{"hide:1", "hide:2", "hide:3", "record:3", "listen-on", "watch-on"}));
    watch.Add(Window(10, "msnmsgr.exe", "IMWindowClass", "새 대화"), false);
    EXPECT_EQ(Report(TWindowEvent::kCreated, 10), (TEvents{"hide:10", "record:4"}));
    EXPECT_EQ(Report(TWindowEvent::kCreated, 10), TEvents{"hide:10"}); // noted once
}

// Once the program is ending, a chat window that turns up is left as its program made it.
TEST_F(Watchers, NewWindowWatcherHidesNothingOnceTheProgramIsEnding) {
    Press();
    trigger.StopForQuit();
    watch.Add(Window(10, "msnmsgr.exe", "IMWindowClass", "새 대화"));
    EXPECT_EQ(Report(TWindowEvent::kCreated, 10), TEvents{});
    EXPECT_EQ(Check(), (TEvents{"listen-off", "watch-off"}));
    EXPECT_EQ(MouseAt({0, 0}), (TEvents{"mouse-off", "mouse-on"}));
}

// Which windows the watcher takes while hidden, rule by rule, whatever brings them up: a creation,
// a show by their program (known since the hide, kept hidden until then), or a new title.
TEST_F(Watchers, NewWindowWatcherTakesWhatTheRulesInForceTake) {
    options.Check_Player = options.Check_explorer = options.RadioChatWindow = true;
    options.Check_exename = options.Check_title = true;
    options.ProgramList = {"KakaoTalk.exe"};
    options.TitleList = {"보고서"};
    struct TCase {
        const char* what;
        TWindowEntry window;
        bool listed;
        bool taken;
    };
    // clang-format off
    const std::vector<TCase> cases = {
        {"program rule, pop-up without caption", Window(20, "kakaotalk.exe", "EVA_Window", ""), false, true},
        {"program rule, owned or tool window", Window(21, "KAKAOTALK.EXE", "EVA_Child", "철수"), false, true},
        {"program rule, listed window", Window(22, "kakaotalk.exe", "EVA_Main", "카카오톡"), true, true},
        {"program rule, video window", Window(23, "kakaotalk.exe", "V", "ActiveMovie Window"), false, false},
        {"program rule, MCI window", Window(24, "kakaotalk.exe", "V", "MCI clip"), true, false},
        {"table A, its class", Window(25, "skype.exe", "TskMultiChatForm.UnicodeClass", "대화"), true, true},
        {"table A, unlisted", Window(26, "msnmsgr.exe", "IMWindowClass", "철수"), false, false},
        {"table A, another class", Window(27, "nateonmain.exe", "Other", "영희"), true, false},
        {"table A, its title word", Window(28, "dame40.exe", "D", "대화 - 철수"), true, true},
        {"table B, while hidden", Window(29, "nateonmain.exe", "Main", "NateOn"), true, true},
        {"table C, any window", Window(30, "gom.exe", "Gom", "영화"), true, true},
        {"table C, unlisted", Window(31, "gom.exe", "GomTip", "tip"), false, false},
        {"table C, afreeca needs its class", Window(32, "player.exe", "Other", "x"), true, false},
        {"table D", Window(33, "iexplore.exe", "IEFrame", "Naver"), true, true},
        {"title word", Window(34, "hwp.exe", "HwpFrame", "주간 보고서.hwp"), true, true},
        {"title word, unlisted", Window(35, "hwp.exe", "HwpTip", "보고서"), false, false},
        {"no rule", Window(36, "notepad.exe", "Notepad", "메모"), true, false},
    };
    // clang-format on
    constexpr WindowHandle kShownBase = 100, kRenamedBase = 200;
    for (const TCase& c : cases) {
        TWindowEntry shown = c.window, renamed = c.window;
        shown.handle += kShownBase;
        renamed.handle += kRenamedBase;
        renamed.title.clear();
        watch.Add(shown, false, c.listed);
        watch.Add(renamed, true, false);
    }
    Press();
    for (const TCase& c : cases) {
        const WindowHandle created = c.window.handle;
        const WindowHandle shown = created + kShownBase, renamed = created + kRenamedBase;
        const auto taken = [&](WindowHandle h) {
            return c.taken ? TEvents{"hide:" + std::to_string(h)} : TEvents{};
        };
        watch.Add(c.window, true, c.listed);
        EXPECT_EQ(Report(TWindowEvent::kCreated, created), taken(created)) << c.what;
        watch.windows[shown].visible = true;
        EXPECT_EQ(Report(TWindowEvent::kShown, shown), taken(shown)) << c.what;
        watch.windows[renamed].entry.title = c.window.title;
        watch.windows[renamed].listed = c.listed;
        EXPECT_EQ(Report(TWindowEvent::kRenamed, renamed), taken(renamed)) << c.what;
    }
}

// Under Wine only creations are reported: what the rules may take is known from the hide or its
// creation on, and the periodic check finds it on the screen. A program rule alone switches the
// watcher on.
TEST_F(Watchers, NewWindowWatcherChecksKnownWindowsWhereOnlyCreationsAreReported) {
    options.Check_Messenger = false;
    options.Check_exename = true;
    options.ProgramList = {"kakaotalk.exe"};
    TFakeHiddenRecord record{events};
    trigger.SetHiddenRecord(&record);
    desktop.processes = {{40, {4, 1}}, {41, {4, 1}}};
    watch.Add(Window(40, "KakaoTalk.exe", "EVA_Main", "카카오톡"), false); // kept in the tray
    EXPECT_EQ(Press(), (TEvents{"record:0", "listen-on", "watch-on"}));

    // A pop-up created hidden and shown later: nothing at its creation, so that a window its
    // program never shows never joins what the show brings back.
    watch.Add(Window(41, "kakaotalk.exe", "EVA_Window", ""), false, false);
    EXPECT_EQ(Report(TWindowEvent::kCreated, 41), TEvents{});
    EXPECT_EQ(Check(), TEvents{});
    watch.windows[41].visible = true;
    EXPECT_EQ(Check(), (TEvents{"hide:41", "record:1"}));
    watch.windows[41].visible = false;
    // Its main window taken out of the tray by the program; the chat windows stay as they are.
    watch.windows[40].visible = true;
    EXPECT_EQ(Check(), (TEvents{"hide:40", "record:2"}));
    watch.windows[40].visible = false;
    EXPECT_EQ(Check(), TEvents{});
    // The chat windows are none of this rule's: one look at the creation, then four checks of
    // 40 and 41 alone.
    EXPECT_EQ(watch.stateReads, 9);
}

// Options changed while hidden choose again which windows are followed.
TEST_F(Watchers, NewWindowWatcherFollowsRulesSwitchedOnWhileHidden) {
    watch.Add(Window(50, "discord.exe", "Chrome_WidgetWin_1", "Discord"), false);
    Press();
    watch.windows[1].visible = watch.windows[2].visible = watch.windows[3].visible = false;
    watch.windows[50].visible = true;
    EXPECT_EQ(Check(), TEvents{});
    options.Check_exename = true;
    options.ProgramList = {"Discord.exe"};
    newWindows.OptionsChanged();
    EXPECT_EQ(Check(), TEvents{"hide:50"});
}

} // namespace
} // namespace glimra
