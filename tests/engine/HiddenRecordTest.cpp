#include "engine/HiddenRecord.h"

#include <gtest/gtest.h>

#include "FakeDesktop.h"

namespace glimra {
namespace {

using namespace glimra::testing;

TEST(HiddenRecordText, RoundTripsAndPassesOverWhatItCannotRead) {
    const std::vector<THiddenWindow> windows{{0x1a2b, {412, 133456789012345678ull}},
                                             {0xFFFFFFFF0001ull, {4294967295u, 1}}};
    const std::string text = FormatHiddenRecord(windows);
    EXPECT_EQ(text, "Glimra hidden windows 1\r\n1a2b 412 133456789012345678\r\n"
                    "ffffffff0001 4294967295 1\r\n");
    EXPECT_EQ(ParseHiddenRecord(text), windows);
    EXPECT_EQ(ParseHiddenRecord("Glimra hidden windows 1\r\nzz 1 2\r\n1a2b 412\r\n"
                                "1a2b 412 7 extra\r\n\r\nc 3 4"),
              (std::vector<THiddenWindow>{{0xc, {3, 4}}}));
    EXPECT_TRUE(ParseHiddenRecord("something else\r\n1a2b 412 7\r\n").empty());
    EXPECT_TRUE(ParseHiddenRecord("").empty());
}

class HiddenRecord : public ::testing::Test, protected TTriggerRig {
protected:
    HiddenRecord() {
        options.Check_explorer = true;
        desktop.windows = {Window(7, "iexplore.exe", "IEFrame", "Naver"),
                           Window(8, "iexplore.exe", "IEFrame", "Daum"),
                           Window(9, "notepad.exe", "Notepad", "memo"),
                           Window(10, "iexplore.exe", "IEFrame", "Nate")};
        desktop.processes = {{7, {70, 1000}}, {8, {80, 2000}}, {9, {90, 3000}}, {10, {100, 4000}}};
        trigger.SetHiddenRecord(&record);
    }
    std::vector<THiddenWindow> Recorded() const {
        return record.text ? ParseHiddenRecord(*record.text) : std::vector<THiddenWindow>{};
    }
    TEvents Run(void (TTrigger::*action)()) {
        events.clear();
        (trigger.*action)();
        return events;
    }

    TFakeHiddenRecord record{events};
};

TEST_F(HiddenRecord, AHideNotesWhatItTookDownAndTheShowDropsIt) {
    EXPECT_EQ(Run(&TTrigger::SysHotKeyHotKey),
              (TEvents{"hide:7", "hide:8", "hide:10", "record:3"}));
    EXPECT_EQ(Recorded(),
              (std::vector<THiddenWindow>{{7, {70, 1000}}, {8, {80, 2000}}, {10, {100, 4000}}}));

    // The watcher's catch joins the record once; a window whose process is gone does not.
    trigger.NoteHidden(9);
    trigger.NoteHidden(9);
    trigger.NoteHidden(7);
    trigger.NoteHidden(42);
    EXPECT_EQ(Recorded().size(), 4u);

    EXPECT_EQ(Run(&TTrigger::SysHotKeyHotKey),
              (TEvents{"show:7", "show:8", "show:10", "record-removed"}));
    EXPECT_FALSE(record.text);
    trigger.NoteHidden(9); // shown: nothing to note
    EXPECT_FALSE(record.text);
}

TEST_F(HiddenRecord, AtStartOnlyWindowsOfTheSameProcessesComeBack) {
    record.text = FormatHiddenRecord({{7, {70, 1000}},    // same process: shown
                                      {8, {80, 1999}},    // id reused by a newer process
                                      {10, {100, 4000}},  // same process: shown
                                      {11, {110, 500}}}); // gone
    EXPECT_EQ(Run(&TTrigger::RestoreWindowsLeftHidden),
              (TEvents{"show:7", "show:10", "record-removed"}));
    EXPECT_TRUE(trigger.WindowsShown());
    // Nothing left to bring back at the next start.
    EXPECT_EQ(Run(&TTrigger::RestoreWindowsLeftHidden), TEvents{});
}

TEST_F(HiddenRecord, TheTaskbarChoiceBringsThemBackMinimized) {
    options.ShowStateRadio2 = true;
    record.text = FormatHiddenRecord({{7, {70, 1000}}});
    EXPECT_EQ(Run(&TTrigger::RestoreWindowsLeftHidden), (TEvents{"min:7", "record-removed"}));
}

// A quit request while hidden: the windows the hide took down come back (not one that another
// process owns by now), the sound too, whatever the tray menu's switch; the record goes. Once
// shown, a second request does nothing.
TEST_F(HiddenRecord, AQuitRequestBringsBackWhatTheHideTookDownAndTheSound) {
    options.Check_sound = true;
    EXPECT_EQ(Run(&TTrigger::SysHotKeyHotKey),
              (TEvents{"hide:7", "hide:8", "hide:10", "record:3", "volume:0"}));
    shell.hotKeyEnabled = false;
    desktop.processes[8] = {80, 2500}; // window 8's handle now names a window of a new process
    EXPECT_EQ(Run(&TTrigger::ShowBeforeQuit),
              (TEvents{"show:7", "show:10", "record-removed", "volume:60"}));
    EXPECT_TRUE(trigger.WindowsShown());
    EXPECT_FALSE(record.text);
    EXPECT_EQ(Run(&TTrigger::ShowBeforeQuit), TEvents{});
}

// The list in memory is what a quit brings back, with or without a record file behind it.
TEST(HiddenRecordQuit, TheListInMemoryServesWithoutAStore) {
    TTriggerRig rig;
    rig.options.Check_explorer = true;
    rig.desktop.windows = {Window(7, "iexplore.exe", "IEFrame", "Naver")};
    rig.desktop.processes = {{7, {70, 1000}}};
    rig.trigger.SysHotKeyHotKey();
    rig.events.clear();
    rig.trigger.ShowBeforeQuit();
    EXPECT_EQ(rig.events, TEvents{"show:7"});
}

// The window commands of an event log, without the record's and the tray's events.
TEvents WindowCommands(const TEvents& events) {
    TEvents commands;
    for (const std::string& event : events)
        if (event.starts_with("show:") || event.starts_with("min:") || event.starts_with("top:"))
            commands.push_back(event);
    return commands;
}

// A run hides, is killed, and the next start brings the windows back: it must show what the
// killed run's next show would have shown, in the same way and order, and nothing else.
TEST(HiddenRecordRestart, ShowsExactlyWhatTheNextShowWouldHaveShown) {
    const std::vector<TWindowEntry> windows{
        Window(1, "msnmsgr.exe", "IMWindowClass", "철수"),     // chat: shown last, raised
        Window(2, "kmplayer.exe", "KMPlayerWnd", "movie.avi"), // player
        Window(3, "kmplayer.exe", "MCIWndClass", "MCI command handling window"),
        Window(4, "msnmsgr.exe", "MSNMain", "MSN Messenger"), // main window: hidden only
        Window(5, "iexplore.exe", "IEFrame", "Socket test page"),
        Window(6, "iexplore.exe", "IEFrame", "Naver"),
        Window(7, "Ostrel.exe", "TApplication", "Glimra"), // the killed run's own window
        Window(8, "notepad.exe", "Notepad", "memo"),       // no target
    };
    for (const bool taskbar : {false, true}) {
        SCOPED_TRACE(taskbar ? "back on the taskbar" : "back on the desktop");
        TTriggerRig killed;
        killed.options.Check_Messenger = killed.options.Check_Player = true;
        killed.options.Check_explorer = killed.options.Check_glimra = true;
        killed.options.RadioChatWindow = true;
        killed.options.ShowStateRadio2 = taskbar;
        killed.desktop.windows = windows;
        for (const TWindowEntry& window : windows)
            killed.desktop.processes[window.handle] = {
                static_cast<std::uint32_t>(window.handle * 10), window.handle};
        TFakeHiddenRecord record{killed.events};
        killed.trigger.SetHiddenRecord(&record);
        killed.trigger.SysHotKeyHotKey();
        const std::optional<std::string> left = record.text;
        ASSERT_TRUE(left);
        EXPECT_EQ(ParseHiddenRecord(*left).size(), 6u); // every target the hide took down

        // What the next show of that run would have done.
        killed.events.clear();
        killed.trigger.SysHotKeyHotKey();
        const TEvents nextShow = WindowCommands(killed.events);

        TTriggerRig restarted;
        restarted.options = killed.options;
        restarted.desktop.windows = windows;
        restarted.desktop.processes = killed.desktop.processes;
        TFakeHiddenRecord startRecord{restarted.events};
        startRecord.text = left;
        restarted.trigger.SetHiddenRecord(&startRecord);
        restarted.trigger.RestoreWindowsLeftHidden();

        EXPECT_EQ(WindowCommands(restarted.events), nextShow);
        EXPECT_EQ(nextShow, taskbar ? (TEvents{"min:1", "min:2", "min:6"})
                                    : (TEvents{"show:2", "show:6", "show:1", "top:1"}));
        EXPECT_EQ(restarted.events.back(), "record-removed");
    }
}

} // namespace
} // namespace glimra
