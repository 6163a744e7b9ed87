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
                           Window(9, "notepad.exe", "Notepad", "memo")};
        desktop.processes = {{7, {70, 1000}}, {8, {80, 2000}}, {9, {90, 3000}}};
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
    EXPECT_EQ(Run(&TTrigger::SysHotKeyHotKey), (TEvents{"hide:7", "hide:8", "record:2"}));
    EXPECT_EQ(Recorded(), (std::vector<THiddenWindow>{{7, {70, 1000}}, {8, {80, 2000}}}));

    // The watcher's catch joins the record once; a window whose process is gone does not.
    trigger.NoteHidden(9);
    trigger.NoteHidden(9);
    trigger.NoteHidden(7);
    trigger.NoteHidden(42);
    EXPECT_EQ(Recorded().size(), 3u);

    EXPECT_EQ(Run(&TTrigger::SysHotKeyHotKey), (TEvents{"show:7", "show:8", "record-removed"}));
    EXPECT_FALSE(record.text);
    trigger.NoteHidden(9); // shown: nothing to note
    EXPECT_FALSE(record.text);
}

TEST_F(HiddenRecord, AtStartOnlyWindowsOfTheSameProcessesComeBack) {
    record.text = FormatHiddenRecord({{7, {70, 1000}},    // same process: shown
                                      {8, {80, 1999}},    // id reused by a newer process
                                      {9, {90, 3000}},    // same process: shown
                                      {11, {110, 500}}}); // gone
    EXPECT_EQ(Run(&TTrigger::RestoreWindowsLeftHidden),
              (TEvents{"show:7", "show:9", "record-removed"}));
    EXPECT_TRUE(trigger.WindowsShown());
    // Nothing left to bring back at the next start.
    EXPECT_EQ(Run(&TTrigger::RestoreWindowsLeftHidden), TEvents{});
}

TEST_F(HiddenRecord, TheTaskbarChoiceBringsThemBackMinimized) {
    options.ShowStateRadio2 = true;
    record.text = FormatHiddenRecord({{7, {70, 1000}}});
    EXPECT_EQ(Run(&TTrigger::RestoreWindowsLeftHidden), (TEvents{"min:7", "record-removed"}));
}

} // namespace
} // namespace glimra
