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

    // Three checks, each one look at every chat window known (1, 3, 4, 5) and at nothing else.
    EXPECT_EQ(watch.stateReads, 12);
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
    EXPECT_EQ(Check(), (TEvents{"hide:1", "hide:3"}));
    options.Check_Messenger = false;
    events.clear();
    newWindows.OptionsChanged();
    EXPECT_EQ(events, (TEvents{"listen-off", "watch-off"}));
    EXPECT_EQ(Report(TWindowEvent::kShown, 1), TEvents{});
    // What the watcher took down comes back, whatever the option says by now.
    EXPECT_EQ(Press(), (TEvents{"show:1", "top:1", "show:3", "top:3"}));
}

TEST_F(Watchers, NewWindowWatcherTimerSleepsWhileNoChatWindowIsKnown) {
    watch.windows.erase(1);
    watch.windows.erase(3);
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
    EXPECT_EQ(Check(), (TEvents{"hide:1", "hide:3"}));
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

} // namespace
} // namespace glimra
