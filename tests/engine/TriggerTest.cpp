#include "engine/Trigger.h"

#include <gtest/gtest.h>

#include "FakeDesktop.h"
#include "engine/KeyTable.h"

namespace glimra {
namespace {

using namespace glimra::testing;

class Trigger : public ::testing::Test, protected TTriggerRig {
protected:
    Trigger() {
        options.Check_explorer = true;
        desktop.windows = {Window(7, "iexplore.exe", "IEFrame", "Naver")};
    }
    TEvents Press() {
        events.clear();
        trigger.SysHotKeyHotKey();
        return events;
    }
};

TEST_F(Trigger, TogglesBetweenHidingAndShowing) {
    EXPECT_TRUE(trigger.WindowsShown());
    EXPECT_EQ(Press(), TEvents{"hide:7"});
    EXPECT_FALSE(trigger.WindowsShown());
    EXPECT_EQ(Press(), TEvents{"show:7"});
    EXPECT_TRUE(trigger.WindowsShown());
    // The state flips even when nothing matched.
    desktop.windows.clear();
    EXPECT_EQ(Press(), TEvents{});
    EXPECT_FALSE(trigger.WindowsShown());
}

TEST_F(Trigger, TrayMenuSwitchGatesEverything) {
    options.Check_sound = true;
    shell.hotKeyEnabled = false;
    EXPECT_EQ(Press(), TEvents{});
    EXPECT_TRUE(trigger.WindowsShown());
    EXPECT_EQ(volume.volume, 60);
}

TEST_F(Trigger, PageOrProgramOnlyAfterAHideThenSilence) {
    options.Check_sound = true;
    options.HideState = THideState::kOpenWebPage;
    options.HideStateWeb = "http://example.invalid/";
    options.HideStateProgram = "C:\\x.exe";
    EXPECT_EQ(Press(), (TEvents{"hide:7", "web:http://example.invalid/", "volume:0"}));
    EXPECT_EQ(Press(), (TEvents{"show:7", "volume:60"}));
    options.HideState = THideState::kStartProgram;
    EXPECT_EQ(Press(), (TEvents{"hide:7", "run:C:\\x.exe", "volume:0"}));
}

TEST_F(Trigger, SoundSwitchedOnWhileHiddenRestoresTheSavedVolume) {
    EXPECT_EQ(Press(), TEvents{"hide:7"});
    options.Check_sound = true;
    EXPECT_EQ(Press(), (TEvents{"show:7", "volume:0"}));
    EXPECT_EQ(trigger.SavedVolume(), 0);
}

// A level that cannot be read must never become a write: no silence that nothing would give
// back, and no level made up at the show.
TEST_F(Trigger, AnUnreadableVolumeIsLeftAlone) {
    options.Check_sound = true;
    EXPECT_EQ(Press(), (TEvents{"hide:7", "volume:0"}));
    EXPECT_EQ(Press(), (TEvents{"show:7", "volume:60"}));

    volume.readable = false;
    EXPECT_EQ(Press(), TEvents{"hide:7"});
    volume.readable = true;
    EXPECT_EQ(Press(), TEvents{"show:7"});
    EXPECT_EQ(volume.volume, 60);

    // The next hide that can read the level mutes and restores as before.
    EXPECT_EQ(Press(), (TEvents{"hide:7", "volume:0"}));
    EXPECT_EQ(Press(), (TEvents{"show:7", "volume:60"}));
}

TEST_F(Trigger, RegisterTriggerKeyBindsExactlyOneKey) {
    using K = TFakeHotKey::TKey;
    options.cboHotkey1 = kDefaultKeyItem;
    trigger.RegisterTriggerKey(); // nothing to delete yet: the error is swallowed
    EXPECT_EQ(hotKey.keys, (std::vector<K>{{0x77, 0}}));

    options.chkCtrl1 = true;
    options.cboHotkey1 = 65; // "Num +"
    trigger.RegisterTriggerKey();
    EXPECT_EQ(hotKey.keys, (std::vector<K>{{0x6B, 2}}));

    options.chkCtrl1 = false;
    options.cboHotkey1 = -1; // no item selected: key 0 goes to the component unchanged
    trigger.RegisterTriggerKey();
    EXPECT_EQ(hotKey.keys, (std::vector<K>{{0, 0}}));
}

TEST(KeyTable, PositionsAndCodes) {
    EXPECT_EQ(KeyCount(), 95);
    // clang-format off
    const struct {
        int index;
        const char* name;
        unsigned key;
    } cases[] = {
        {0, "Backspace", 0x08}, {9, "Home", 0x24},  {10, "End", 0x23},      {17, "Delete", 0x2E},
        {18, "0", 0x30},        {27, "9", 0x39},    {28, "A", 0x41},        {53, "Z", 0x5A},
        {54, "Num 0", 0x60},    {65, "Num +", 0x6B}, {66, "Num -", 0x6D},   {68, "Num /", 0x6F},
        {69, "F1", 0x70},       {76, "F8", 0x77},   {92, "F24", 0x87},      {94, "Scrolllock", 0x91},
    };
    // clang-format on
    for (const auto& c : cases) {
        EXPECT_EQ(KeyNameAt(c.index), c.name);
        EXPECT_EQ(KeyNameToVirtKey(c.name), c.key) << c.name;
    }
    EXPECT_EQ(KeyNameAt(-1), "");
    EXPECT_EQ(KeyNameAt(95), "");
    EXPECT_EQ(KeyNameToVirtKey(""), 0u);
    EXPECT_EQ(KeyNameToVirtKey("f8"), 0u);
}

} // namespace
} // namespace glimra
