#include "engine/StackingFollowUp.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "FakeDesktop.h"

namespace glimra {
namespace {

using namespace glimra::testing;

using THandles = std::vector<WindowHandle>;

// A show of windows 1..4 meant to leave 1 in front with the focus, then 2, 3, 4; window 9 is
// another program's, the one the user pressed the key in.
class StackingFollowUp : public ::testing::Test {
protected:
    StackingFollowUp() {
        desktop.focused = 9;
        desktop.stacking = {9, 4, 3, 2, 1};
    }
    void Start() {
        followUp.Start({{1, 2, 3, 4}, {1, 2, 3, 4}, 1});
        events.clear();
    }
    // One look; the raises it queued, in the order given.
    THandles Look() {
        events.clear();
        followUp.Tick();
        THandles raised;
        for (const std::string& event : events)
            if (event.starts_with("top:"))
                raised.push_back(std::stoull(event.substr(4)));
        return raised;
    }
    // The programs take the raises (each puts its window in front) in the order given.
    void TakeRaises(const THandles& order) {
        for (const WindowHandle handle : order) {
            std::erase(desktop.stacking, handle);
            desktop.stacking.insert(desktop.stacking.begin(), handle);
        }
    }
    bool TimerOff() const { return std::ranges::count(events, "order-off") == 1; }

    TEvents events;
    TFakeDesktop desktop{events};
    TFakeTimer timer{events, "order"};
    TStackingFollowUp followUp{desktop, timer};
};

// The windows at the back that are in their order already stay; the rest are raised from the
// back, so the focused window comes last and ends in front. Other programs' windows between
// them do not count.
TEST_F(StackingFollowUp, RaisesWhatIsInFrontOfTheTailInOrder) {
    const struct {
        const char* what;
        THandles stacking;
        THandles raises;
    } cases[] = {
        {"one slow program put its window in front", {4, 1, 2, 3, 9}, {3, 2, 1}},
        {"the focus not given yet", {2, 1, 3, 4}, {1}},
        {"a window from the middle at the back", {1, 3, 4, 2}, {2, 1}},
        {"all the wrong way round", {4, 3, 2, 1}, {3, 2, 1}},
        {"another program's window between", {1, 9, 3, 2, 4}, {2, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        desktop.focused = 1;
        desktop.stacking = c.stacking;
        Start();
        EXPECT_EQ(Look(), c.raises);
        EXPECT_TRUE(followUp.Running());
        TakeRaises(c.raises);
        EXPECT_EQ(Look(), THandles{});
        EXPECT_TRUE(TimerOff());
        EXPECT_FALSE(followUp.Running());
    }
}

// Programs take the raises in their own time: a round taken out of order is found and put
// right on the next look.
TEST_F(StackingFollowUp, RoundsTakenOutOfOrderAreMendedByTheNext) {
    Start();
    desktop.stacking = {4, 1, 2, 3, 9}; // 4 took the show's raise last
    EXPECT_EQ(Look(), (THandles{3, 2, 1}));
    TakeRaises({3, 1, 2}); // 2 took this one after 1
    EXPECT_EQ(desktop.stacking, (THandles{2, 1, 3, 4, 9}));
    const THandles second = Look();
    EXPECT_EQ(second, (THandles{1}));
    TakeRaises(second);
    EXPECT_EQ(Look(), THandles{});
    EXPECT_FALSE(followUp.Running());
}

// Programs that never take the raises: the looks end after their bound, with the timer off.
TEST_F(StackingFollowUp, EndsAfterItsLastLookWhateverThePrograms) {
    Start();
    desktop.stacking = {4, 3, 2, 1};
    int looks = 0;
    while (followUp.Running() && looks <= TStackingFollowUp::kMaxLooks) {
        EXPECT_EQ(Look(), (THandles{3, 2, 1}));
        ++looks;
    }
    EXPECT_EQ(looks, TStackingFollowUp::kMaxLooks);
    EXPECT_TRUE(TimerOff());
    EXPECT_EQ(Look(), THandles{}); // a tick already queued does nothing
}

// A window not back on the screen yet has its show and raise still to come: the order of the
// others being right does not end the follow-up. A window gone meanwhile is passed over.
TEST_F(StackingFollowUp, WaitsForWindowsNotBackAndPassesOverGoneOnes) {
    Start();
    desktop.stacking = {1, 2, 3, 4};
    desktop.offScreen = {3};
    EXPECT_EQ(Look(), THandles{});
    EXPECT_TRUE(followUp.Running());
    desktop.offScreen.clear();
    desktop.stacking = {3, 1, 2, 4}; // its raise came late
    const THandles raised = Look();
    EXPECT_EQ(raised, (THandles{2, 1}));
    desktop.stacking = {3, 1, 4}; // 2 closed by its user before taking its raise
    EXPECT_EQ(Look(), (THandles{1}));
    TakeRaises({1});
    EXPECT_EQ(Look(), THandles{});
    EXPECT_FALSE(followUp.Running());
}

// The user comes first: once they put the focus on a window other than the one the show gave it
// to, nothing of ours is raised again. The focus as the show found it is no sign of the user
// until the show's own has arrived.
TEST_F(StackingFollowUp, StopsWhenTheUserPutsTheFocusElsewhere) {
    const struct {
        const char* what;
        WindowHandle focusedMeanwhile;
    } cases[] = {
        {"another program's window", 5},
        {"another window that came back", 3},
        {"the window the key was pressed in, again", 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        desktop.focused = 9;
        desktop.stacking = {4, 9, 3, 2, 1};
        Start();
        EXPECT_EQ(Look(), (THandles{3, 2, 1})); // the show's focus still to come
        desktop.focused = 1;
        desktop.stacking = {1, 4, 9, 3, 2};
        EXPECT_EQ(Look(), (THandles{3, 2, 1}));
        desktop.focused = c.focusedMeanwhile;
        EXPECT_EQ(Look(), THandles{});
        EXPECT_TRUE(TimerOff());
        EXPECT_FALSE(followUp.Running());
    }
}

// With one window of known place or none there is no order to keep: no timer at all.
TEST_F(StackingFollowUp, NothingToFollowWithoutTwoPlaces) {
    for (const THandles& frontFirst : {THandles{}, THandles{1}}) {
        events.clear();
        followUp.Start({{1, 2}, frontFirst, std::nullopt});
        EXPECT_FALSE(followUp.Running());
        EXPECT_EQ(events, TEvents{});
    }
}

// The trigger starts the follow-up after each show (the restart's too) and ends it before the
// next hide gives its first command, and for good at a quit.
class TriggerFollowUp : public ::testing::Test, protected TTriggerRig {
protected:
    TriggerFollowUp() {
        options.Check_explorer = true;
        desktop.windows = {Window(7, "iexplore.exe", "IEFrame", "Naver"),
                           Window(8, "iexplore.exe", "IEFrame", "Daum")};
        desktop.processes = {{7, {70, 1}}, {8, {80, 1}}};
        desktop.stacking = {7, 8};
        desktop.focused = 7;
        trigger.SetStackingFollowUp(&followUp);
    }
    TEvents Press() {
        events.clear();
        trigger.SysHotKeyHotKey();
        return events;
    }
    TFakeTimer timer{events, "order"};
    TStackingFollowUp followUp{desktop, timer};
};

TEST_F(TriggerFollowUp, FollowsEachShowUntilTheNextHideOrTheQuit) {
    EXPECT_EQ(Press(), (TEvents{"hide:7", "hide:8"}));
    EXPECT_EQ(Press(), (TEvents{"show:8", "top:8", "show:7", "top:7", "focus:7", "order-on"}));
    EXPECT_EQ(Press(), (TEvents{"order-off", "hide:7", "hide:8"}));
    EXPECT_EQ(Press().back(), "order-on");
    events.clear();
    trigger.StopForQuit();
    EXPECT_EQ(events, TEvents{"order-off"});

    TTriggerRig restarted;
    restarted.options = options;
    restarted.desktop.windows = desktop.windows;
    restarted.desktop.processes = desktop.processes;
    TFakeHiddenRecord record{restarted.events};
    record.text = FormatHiddenRecord({{7, {70, 1}, {TWindowShowState::kNormal, 0}},
                                      {8, {80, 1}, {TWindowShowState::kNormal, 1}}});
    TFakeTimer restartTimer{restarted.events, "order"};
    TStackingFollowUp restartFollowUp{restarted.desktop, restartTimer};
    restarted.trigger.SetHiddenRecord(&record);
    restarted.trigger.SetStackingFollowUp(&restartFollowUp);
    restarted.trigger.RestoreWindowsLeftHidden();
    EXPECT_TRUE(restartFollowUp.Running());
}

// The taskbar choice minimizes every window: no order to keep.
TEST_F(TriggerFollowUp, NoneForTheTaskbarChoice) {
    options.ShowStateRadio2 = true;
    Press();
    EXPECT_EQ(Press(), (TEvents{"min:7", "min:8"}));
    EXPECT_FALSE(followUp.Running());
}

} // namespace
} // namespace glimra
