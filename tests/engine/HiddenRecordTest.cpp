#include "engine/HiddenRecord.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "FakeDesktop.h"
#include "common/FileIO.h"
#include "common/Text.h"
#include "support/TempFolder.h"

namespace glimra {
namespace {

using namespace glimra::testing;

TEST(HiddenRecordText, RoundTripsAndPassesOverWhatItCannotRead) {
    using S = TWindowShowState;
    const std::vector<THiddenWindow> windows{
        {0x1a2b, {412, 133456789012345678ull}, {S::kMaximized, 3, true}},
        {0xFFFFFFFF0001ull, {4294967295u, 1}, {S::kMinimized, TWindowLook::kMaxRank, false}},
        {0x77, {7, 8}}};
    const std::string text = FormatHiddenRecord(windows);
    EXPECT_EQ(text, "Glimra hidden windows 2\r\n1a2b 412 133456789012345678 x 3 1\r\n"
                    "ffffffff0001 4294967295 1 m 65535 0\r\n77 7 8 n -1 0\r\n");
    EXPECT_EQ(ParseHiddenRecord(text), windows);
    EXPECT_EQ(ParseHiddenRecord("Glimra hidden windows 2\r\n"
                                "1 2 3\r\n"           // the fields of the older record only
                                "1 2 3 q 0 0\r\n"     // no such state
                                "1 2 3 n -2 0\r\n"    // no such place
                                "1 2 3 n 65536 0\r\n" // further back than any desktop
                                "1 2 3 n 99999999999999999999 0\r\n"
                                "1 2 3 n 0 2\r\n" // focus is 0 or 1
                                "1 2 3 n 0 0 extra\r\n"
                                "c 3 4 m 0 0"),
              (std::vector<THiddenWindow>{{0xc, {3, 4}, {S::kMinimized, 0, false}}}));
    EXPECT_TRUE(ParseHiddenRecord("something else\r\n1a2b 412 7 n 0 0\r\n").empty());
    EXPECT_TRUE(ParseHiddenRecord("").empty());
}

// A record left by an earlier version (no looks) still brings its windows back: normal size,
// place unknown.
TEST(HiddenRecordText, ReadsTheRecordsOfEarlierVersions) {
    EXPECT_EQ(ParseHiddenRecord("Glimra hidden windows 1\r\nzz 1 2\r\n1a2b 412\r\n"
                                "1a2b 412 7 extra\r\n1a2b 412 7 n 0 0\r\n\r\nc 3 4"),
              (std::vector<THiddenWindow>{{0xc, {3, 4}, {TWindowShowState::kNormal}}}));
}

// A record holds at most so many windows, whatever a file or a program without end offers.
TEST(HiddenRecordText, ReadsNoMoreThanARecordHolds) {
    std::vector<THiddenWindow> many;
    for (WindowHandle handle = 1; handle <= kMaxRecordedWindows + 10; ++handle)
        many.push_back({handle, {static_cast<std::uint32_t>(handle), 0xFFFFFFFFFFFFFFFFull}});
    const std::string text = FormatHiddenRecord(many);
    const std::vector<THiddenWindow> read = ParseHiddenRecord(text);
    ASSERT_EQ(read.size(), kMaxRecordedWindows);
    EXPECT_EQ(read.back(), many[kMaxRecordedWindows - 1]);
    // The widest lines of a full record still fit the bound of the file.
    many.resize(kMaxRecordedWindows);
    for (THiddenWindow& window : many)
        window.handle = 0xFFFFFFFFFFFFFFFFull - window.handle;
    EXPECT_LE(FormatHiddenRecord(many).size(), kMaxHiddenRecordBytes);
}

class HiddenRecordFileTest : public ::testing::Test {
protected:
    test::TTempFolder temp_{"record"};
    std::string path_ = temp_.File("Ostrel.hidden");
    std::vector<std::string> errors_;
    THiddenRecordFile file_{path_,
                            [this](const std::exception& e) { errors_.push_back(e.what()); }};
};

// A file larger than any record is garbage or a trap: not read, not acted on, kept for
// whoever looks into it; one at the bound is read.
TEST_F(HiddenRecordFileTest, AFileLargerThanAnyRecordIsNeitherReadNorRemoved) {
    const std::string first = "Glimra hidden windows 1\r\n7 70 1000\r\n";
    for (const size_t size :
         {kMaxHiddenRecordBytes, kMaxHiddenRecordBytes + 1, size_t{64} * 1024 * 1024}) {
        SCOPED_TRACE(size);
        errors_.clear();
        const std::string bytes = first + std::string(size - first.size(), '\n');
        WriteFileAtomically(path_, bytes);
        TEvents events;
        TFakeDesktop desktop(events);
        desktop.windows = {Window(7, "iexplore.exe", "IEFrame", "Naver")};
        desktop.processes = {{7, {70, 1000}}};
        TEngineOptions options;
        options.Check_explorer = true;
        RestoreWindowsLeftHidden(options, desktop, file_);
        if (size == kMaxHiddenRecordBytes) {
            EXPECT_EQ(events, (TEvents{"show:7", "top:7"}));
            EXPECT_FALSE(FileExists(path_));
            EXPECT_TRUE(errors_.empty());
        } else {
            EXPECT_EQ(events, TEvents{});
            EXPECT_EQ(std::filesystem::file_size(PathFromUtf8(path_)), bytes.size());
            ASSERT_EQ(errors_.size(), 1u);
            EXPECT_NE(errors_[0].find("larger than any record"), std::string::npos);
        }
    }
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
              (TEvents{"show:7", "top:7", "show:8", "top:8", "show:10", "top:10", "show:9", "top:9",
                       "record-removed"}));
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
              (TEvents{"show:7", "top:7", "show:10", "top:10", "record-removed"}));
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
              (TEvents{"show:7", "top:7", "show:10", "top:10", "record-removed", "volume:60"}));
    EXPECT_TRUE(trigger.WindowsShown());
    EXPECT_FALSE(record.text);
    EXPECT_EQ(Run(&TTrigger::ShowBeforeQuit), TEvents{});
}

// A window its own program kept hidden (a messenger's window it never showed) gets the hide
// like every target, but nothing of ours may ever bring it up: not a quit, not a restart.
TEST_F(HiddenRecord, OnlyWindowsOnTheScreenAtTheHideAreRecorded) {
    desktop.offScreen = {8};
    EXPECT_EQ(Run(&TTrigger::SysHotKeyHotKey),
              (TEvents{"hide:7", "hide:8", "hide:10", "record:2"}));
    EXPECT_EQ(Recorded(), (std::vector<THiddenWindow>{{7, {70, 1000}}, {10, {100, 4000}}}));
    const std::optional<std::string> left = record.text;
    EXPECT_EQ(Run(&TTrigger::ShowBeforeQuit),
              (TEvents{"show:7", "top:7", "show:10", "top:10", "record-removed"}));

    record.text = left;
    TTriggerRig restarted;
    restarted.options = options;
    restarted.desktop.windows = desktop.windows;
    restarted.desktop.processes = desktop.processes;
    restarted.trigger.SetHiddenRecord(&record);
    restarted.trigger.RestoreWindowsLeftHidden();
    EXPECT_EQ(restarted.events, (TEvents{"show:7", "top:7", "show:10", "top:10"}));
}

// Once a quit is taken, no trigger hides anything; a hide whose pass was under way when the
// quit came (it waited on our own settings window) keeps its record for the quit to bring
// back, and does nothing else: no page, no silence that nothing would give back.
TEST_F(HiddenRecord, AfterAQuitNoTriggerHidesAnything) {
    options.Check_sound = true;
    options.Check_glimra = true;
    options.HideState = THideState::kOpenWebPage;
    options.HideStateWeb = "http://example.invalid/";
    desktop.windows.push_back(Window(11, "Ostrel.exe", "TApplication", "Glimra"));
    const struct {
        const char* what;
        bool hiddenFirst;
        bool quitDuringPass;
        TEvents press;
        TEvents atQuit;
    } cases[] = {
        {"quit while shown", false, false, {}, {}},
        {"quit while hidden",
         true,
         false,
         {},
         {"show:7", "top:7", "show:8", "top:8", "show:10", "top:10", "record-removed",
          "volume:60"}},
        {"quit during the hiding pass",
         false,
         true,
         {"hide:7", "hide:8", "hide:10", "tray-off", "own-down", "record:3"},
         {"show:7", "top:7", "show:8", "top:8", "show:10", "top:10", "record-removed"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TTriggerRig rig;
        rig.options = options;
        rig.desktop.windows = desktop.windows;
        rig.desktop.processes = desktop.processes;
        TFakeHiddenRecord store{rig.events};
        rig.trigger.SetHiddenRecord(&store);
        if (c.hiddenFirst)
            rig.trigger.SysHotKeyHotKey();
        if (c.quitDuringPass)
            rig.shell.whileTakingDownOwnWindows = [&] { rig.trigger.StopForQuit(); };
        else
            rig.trigger.StopForQuit();
        rig.events.clear();
        rig.trigger.SysHotKeyHotKey();
        rig.trigger.NoteHidden(9);
        EXPECT_EQ(rig.events, c.press);
        rig.events.clear();
        rig.trigger.ShowBeforeQuit();
        EXPECT_EQ(rig.events, c.atQuit);
        EXPECT_FALSE(store.text);
        // However often pressed after that, nothing goes down.
        rig.events.clear();
        rig.trigger.SysHotKeyHotKey();
        EXPECT_EQ(rig.events, TEvents{});
        EXPECT_TRUE(rig.trigger.WindowsShown());
        EXPECT_EQ(rig.volume.volume, 60);
    }
}

// A program making windows without end does not make the record grow without end.
TEST_F(HiddenRecord, TheRecordHoldsNoMoreThanItsBound) {
    Run(&TTrigger::SysHotKeyHotKey);
    for (WindowHandle handle = 100; handle < 100 + kMaxRecordedWindows; ++handle) {
        desktop.processes[handle] = {static_cast<std::uint32_t>(handle), 1};
        trigger.NoteHidden(handle);
    }
    ASSERT_TRUE(record.text);
    EXPECT_EQ(SplitLines(*record.text).size(), kMaxRecordedWindows + 1); // and the first line
    EXPECT_LE(record.text->size(), kMaxHiddenRecordBytes);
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
    EXPECT_EQ(rig.events, (TEvents{"show:7", "top:7"}));
}

// The window commands of an event log, without the record's and the tray's events.
TEvents WindowCommands(const TEvents& events) {
    TEvents commands;
    for (const std::string& event : events)
        if (!event.starts_with("record") && !event.starts_with("tray") && !event.starts_with("own"))
            commands.push_back(event);
    return commands;
}

// A run hides, is killed, and the next start brings the windows back: it must show what the
// killed run's next show would have shown, in the same way and order, and nothing else. Both
// bring back what was on the screen at the hide, whatever its title or table.
TEST(HiddenRecordRestart, ShowsExactlyWhatTheNextShowWouldHaveShown) {
    const std::vector<TWindowEntry> windows{
        Window(1, "msnmsgr.exe", "IMWindowClass", "철수"),     // chat: shown last, raised
        Window(2, "kmplayer.exe", "KMPlayerWnd", "movie.avi"), // player
        Window(3, "kmplayer.exe", "MCIWndClass", "MCI command handling window"), // kept hidden
        Window(4, "msnmsgr.exe", "MSNMain", "MSN Messenger"),                    // main window
        Window(5, "iexplore.exe", "IEFrame", "Socket test page"),
        Window(6, "iexplore.exe", "IEFrame", "Naver"),     // maximized, with the focus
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
        killed.desktop.offScreen = {3};
        killed.desktop.stacking = {8, 7, 6, 5, 4, 3, 2, 1};
        killed.desktop.focused = 6;
        killed.desktop.states = {{6, TWindowShowState::kMaximized}};
        TFakeHiddenRecord record{killed.events};
        killed.trigger.SetHiddenRecord(&record);
        killed.trigger.SysHotKeyHotKey();
        const std::optional<std::string> left = record.text;
        ASSERT_TRUE(left);
        EXPECT_EQ(ParseHiddenRecord(*left).size(), 5u); // every target the hide took down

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
        EXPECT_EQ(nextShow, taskbar
                                ? (TEvents{"min:6", "min:5", "min:4", "min:2", "min:1"})
                                : (TEvents{"show:2", "top:2", "show:4", "top:4", "show:5", "top:5",
                                           "as-is:6", "top:6", "show:1", "top:1", "focus:6"}));
        EXPECT_EQ(restarted.events.back(), "record-removed");
    }
}

} // namespace
} // namespace glimra
