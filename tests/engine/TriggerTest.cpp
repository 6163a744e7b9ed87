#include "engine/Trigger.h"

#include <cstdint>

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
        desktop.processes = {{7, {70, 1000}}};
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
    EXPECT_EQ(Press(), (TEvents{"show:7", "top:7"}));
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
    EXPECT_EQ(Press(), (TEvents{"show:7", "top:7", "volume:60"}));
    options.HideState = THideState::kStartProgram;
    EXPECT_EQ(Press(), (TEvents{"hide:7", "run:C:\\x.exe", "volume:0"}));
}

TEST_F(Trigger, SoundSwitchedOnWhileHiddenRestoresTheSavedVolume) {
    EXPECT_EQ(Press(), TEvents{"hide:7"});
    options.Check_sound = true;
    EXPECT_EQ(Press(), (TEvents{"show:7", "top:7", "volume:0"}));
    EXPECT_EQ(trigger.SavedVolume(), 0);
}

// A level that cannot be read must never become a write: no silence that nothing would give
// back, and no level made up at the show.
TEST_F(Trigger, AnUnreadableVolumeIsLeftAlone) {
    options.Check_sound = true;
    EXPECT_EQ(Press(), (TEvents{"hide:7", "volume:0"}));
    EXPECT_EQ(Press(), (TEvents{"show:7", "top:7", "volume:60"}));

    volume.readable = false;
    EXPECT_EQ(Press(), TEvents{"hide:7"});
    volume.readable = true;
    EXPECT_EQ(Press(), (TEvents{"show:7", "top:7"}));
    EXPECT_EQ(volume.volume, 60);

    // The next hide that can read the level mutes and restores as before.
    EXPECT_EQ(Press(), (TEvents{"hide:7", "volume:0"}));
    EXPECT_EQ(Press(), (TEvents{"show:7", "top:7", "volume:60"}));
}

// The show brings back what the hide took down from the screen and is still there, nothing
// else: not a target its own program kept hidden, not one that came or got its title later,
// not a window gone since, not a handle that names a window of another process by now.
TEST_F(Trigger, TheShowBringsBackOnlyWhatTheHideTookDown) {
    options.Check_Messenger = options.RadioChatWindow = true;
    desktop.windows = {Window(7, "iexplore.exe", "IEFrame", "Naver"),
                       Window(8, "iexplore.exe", "IEFrame", "kept hidden by its program"),
                       Window(9, "iexplore.exe", "IEFrame", "closed while hidden"),
                       Window(10, "iexplore.exe", "IEFrame", "its handle reused"),
                       Window(12, "msnmsgr.exe", "MSNMain", "MSN Messenger")};
    desktop.processes = {{7, {70, 1}}, {8, {80, 1}}, {9, {90, 1}}, {10, {100, 1}}, {12, {120, 1}}};
    desktop.offScreen = {8};
    EXPECT_EQ(Press(), (TEvents{"hide:7", "hide:8", "hide:9", "hide:10", "hide:12"}));
    desktop.processes.erase(9);
    desktop.processes[10] = {100, 2};
    desktop.windows.push_back(Window(11, "iexplore.exe", "IEFrame", "opened while hidden"));
    desktop.processes[11] = {110, 1};
    EXPECT_EQ(Press(), (TEvents{"show:7", "top:7", "show:12", "top:12"}));
    // The next hide starts afresh.
    desktop.offScreen.clear();
    EXPECT_EQ(Press(), (TEvents{"hide:7", "hide:8", "hide:9", "hide:10", "hide:12", "hide:11"}));
    EXPECT_EQ(Press(), (TEvents{"show:7", "top:7", "show:8", "top:8", "show:10", "top:10",
                                "show:12", "top:12", "show:11", "top:11"}));
}

// A press soon after a show may find windows whose programs have not taken the show yet: they
// still count as on the screen, as they were, so the next show brings them back. Once the show
// is long past, a window off the screen is one its program took down, and stays down.
TEST_F(Trigger, AQuickHideAfterAShowKeepsTheWindowsStillComing) {
    std::uint64_t now = 10'000;
    trigger.Clock = [&] { return now; };
    desktop.windows.push_back(Window(8, "iexplore.exe", "IEFrame", "Daum"));
    desktop.processes[8] = {80, 1000};
    desktop.states[8] = TWindowShowState::kMaximized;
    EXPECT_EQ(Press(), (TEvents{"hide:7", "hide:8"}));
    desktop.offScreen = {7, 8}; // the hide has gone through
    EXPECT_EQ(Press(), (TEvents{"show:7", "top:7", "as-is:8", "top:8"}));
    now += 200; // the programs have not taken the show yet
    EXPECT_EQ(Press(), (TEvents{"hide:7", "hide:8"}));
    EXPECT_EQ(Press(), (TEvents{"show:7", "top:7", "as-is:8", "top:8"}));
    desktop.offScreen = {8}; // its program took it down itself since
    now += TTrigger::kShowsOnTheirWayMs;
    EXPECT_EQ(Press(), (TEvents{"hide:7", "hide:8"}));
    EXPECT_EQ(Press(), (TEvents{"show:7", "top:7"}));
}

// The show undoes exactly what the hide did to the program's own windows and tray icon, once,
// before the other windows come back; nothing where the hide left them alone.
TEST_F(Trigger, OwnWindowsComeBackWhenTheHideTookThemDown) {
    desktop.windows = {Window(1, "Ostrel.exe", "TApplication", "Glimra"),
                       Window(2, "iexplore.exe", "IEFrame", "Glimra 홈페이지")};
    desktop.processes = {{2, {20, 1}}};
    options.Check_glimra = true;
    EXPECT_EQ(Press(), (TEvents{"tray-off", "own-down", "tray-off", "own-down", "hide:2"}));
    options.Check_glimra = false; // switched meanwhile: what went down still comes back
    EXPECT_EQ(Press(), (TEvents{"tray-on", "own-back", "show:2", "top:2"}));
    EXPECT_EQ(Press(), TEvents{"hide:2"});
    options.Check_glimra = true;
    EXPECT_EQ(Press(), (TEvents{"show:2", "top:2"}));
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

TEST_F(Trigger, EveryModifierBoxReachesTheBoundKey) {
    using K = TFakeHotKey::TKey;
    struct TCase {
        bool ctrl, alt, shift;
        unsigned modifiers; // bit 0 Shift, bit 1 Ctrl, bit 2 Alt
    };
    const TCase cases[] = {
        {false, false, false, 0}, {true, false, false, 2}, {false, true, false, 4},
        {false, false, true, 1},  {true, true, false, 6},  {true, true, true, 7},
        {false, true, true, 5},
    };
    options.cboHotkey1 = kDefaultKeyItem;
    for (const TCase& c : cases) {
        options.chkCtrl1 = c.ctrl;
        options.chkAlt1 = c.alt;
        options.chkShift1 = c.shift;
        trigger.RegisterTriggerKey();
        EXPECT_EQ(hotKey.keys, (std::vector<K>{{0x77, c.modifiers}})) << c.modifiers;
    }
}

TEST(KeyTable, EveryItemInItsPlaceWithItsCode) {
    // clang-format off
    const std::pair<const char*, unsigned> expected[95] = {
        {"Backspace", 0x08}, {"Tab", 0x09}, {"Return", 0x0D}, {"Pause", 0x13},
        {"Capslock", 0x14}, {"Escape", 0x1B}, {"Space", 0x20}, {"PgUp", 0x21}, {"PgDn", 0x22},
        {"Home", 0x24}, {"End", 0x23}, {"Left Arrow", 0x25}, {"Up Arrow", 0x26},
        {"Right Arrow", 0x27}, {"Down Arrow", 0x28}, {"PrintScreen", 0x2C}, {"Insert", 0x2D},
        {"Delete", 0x2E},
        {"0", 0x30}, {"1", 0x31}, {"2", 0x32}, {"3", 0x33}, {"4", 0x34}, {"5", 0x35},
        {"6", 0x36}, {"7", 0x37}, {"8", 0x38}, {"9", 0x39},
        {"A", 0x41}, {"B", 0x42}, {"C", 0x43}, {"D", 0x44}, {"E", 0x45}, {"F", 0x46},
        {"G", 0x47}, {"H", 0x48}, {"I", 0x49}, {"J", 0x4A}, {"K", 0x4B}, {"L", 0x4C},
        {"M", 0x4D}, {"N", 0x4E}, {"O", 0x4F}, {"P", 0x50}, {"Q", 0x51}, {"R", 0x52},
        {"S", 0x53}, {"T", 0x54}, {"U", 0x55}, {"V", 0x56}, {"W", 0x57}, {"X", 0x58},
        {"Y", 0x59}, {"Z", 0x5A},
        {"Num 0", 0x60}, {"Num 1", 0x61}, {"Num 2", 0x62}, {"Num 3", 0x63}, {"Num 4", 0x64},
        {"Num 5", 0x65}, {"Num 6", 0x66}, {"Num 7", 0x67}, {"Num 8", 0x68}, {"Num 9", 0x69},
        {"Num *", 0x6A}, {"Num +", 0x6B}, {"Num -", 0x6D}, {"Num .", 0x6E}, {"Num /", 0x6F},
        {"F1", 0x70}, {"F2", 0x71}, {"F3", 0x72}, {"F4", 0x73}, {"F5", 0x74}, {"F6", 0x75},
        {"F7", 0x76}, {"F8", 0x77}, {"F9", 0x78}, {"F10", 0x79}, {"F11", 0x7A}, {"F12", 0x7B},
        {"F13", 0x7C}, {"F14", 0x7D}, {"F15", 0x7E}, {"F16", 0x7F}, {"F17", 0x80},
        {"F18", 0x81}, {"F19", 0x82}, {"F20", 0x83}, {"F21", 0x84}, {"F22", 0x85},
        {"F23", 0x86}, {"F24", 0x87},
        {"Numlock", 0x90}, {"Scrolllock", 0x91},
    };
    // clang-format on
    ASSERT_EQ(KeyCount(), 95);
    for (int i = 0; i < 95; ++i) {
        const auto& [name, key] = expected[i];
        EXPECT_EQ(KeyNameAt(i), name) << "item " << i;
        EXPECT_EQ(KeyNameToVirtKey(name), key) << name;
    }
    EXPECT_EQ(KeyNameAt(76), "F8");
    EXPECT_EQ(KeyNameAt(-1), "");
    EXPECT_EQ(KeyNameAt(95), "");
    EXPECT_EQ(KeyNameToVirtKey(""), 0u);
    EXPECT_EQ(KeyNameToVirtKey("f8"), 0u); // names are matched exactly
}

} // namespace
} // namespace glimra
