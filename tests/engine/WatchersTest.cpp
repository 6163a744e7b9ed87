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
    }
    TEvents MouseAt(TPoint p) { return Tick(p); }
    TEvents PointerUnreadable() { return Tick(std::nullopt); }
    TEvents Tick(std::optional<TPoint> p) {
        events.clear();
        desktop.cursor = p;
        mouse.Tick();
        return events;
    }

    TFakeTimer mouseTimer{events, "mouse"};
    TFakeTimer newWindowTimer{events, "watch"};
    TMouseWatcher mouse{options, desktop, trigger, mouseTimer};
    TNewWindowWatcher newWindows{options, desktop, trigger, newWindowTimer};
};

TEST_F(Watchers, CornerArrivalTriggersOnceWithItsTimerPaused) {
    EXPECT_EQ(mouse.LastMousePos(), (TPoint{-1, -1}));
    EXPECT_EQ(MouseAt({0, 0}), (TEvents{"mouse-off", "hide:1", "hide:2", "hide:3", "mouse-on"}));
    EXPECT_FALSE(trigger.WindowsShown());
    EXPECT_EQ(MouseAt({0, 0}), TEvents{}); // staying there
    EXPECT_EQ(MouseAt({0, 1}), TEvents{});
    EXPECT_EQ(MouseAt({0, 0}), (TEvents{"mouse-off", "show:2", "show:1", "show:3", "mouse-on"}));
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

TEST_F(Watchers, CornerObeysTheTrayMenuSwitch) {
    shell.hotKeyEnabled = false;
    EXPECT_EQ(MouseAt({0, 0}), (TEvents{"mouse-off", "mouse-on"}));
    EXPECT_TRUE(trigger.WindowsShown());
}

TEST_F(Watchers, NewWindowWatcherKeepsMsnAndNateOnChatWindowsDownWhileHidden) {
    trigger.OnToggled = [this] { newWindows.TriggerToggled(); };
    newWindows.Tick();
    EXPECT_EQ(events, TEvents{"watch-off"}); // shown: nothing to do, the timer sleeps
    EXPECT_EQ(desktop.refreshes, 0);

    events.clear();
    trigger.SysHotKeyHotKey();
    EXPECT_EQ(events, (TEvents{"hide:1", "hide:2", "hide:3", "watch-on"}));
    events.clear();
    newWindows.Tick();
    EXPECT_EQ(events, (TEvents{"watch-off", "hide:1", "hide:3", "watch-on"}));

    // Switched off while hidden: idle, but awake, so switching it on again takes effect.
    options.Check_Messenger = false;
    events.clear();
    newWindows.Tick();
    EXPECT_EQ(events, TEvents{});

    trigger.SysHotKeyHotKey();
    EXPECT_EQ(events.back(), "watch-off");
}

} // namespace
} // namespace glimra
