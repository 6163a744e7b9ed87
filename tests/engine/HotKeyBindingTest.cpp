#include "engine/HotKeyBinding.h"

#include <gtest/gtest.h>

#include "FakeDesktop.h"
#include "engine/KeyTable.h"

namespace glimra {
namespace {

using namespace glimra::testing;
using K = TFakeHotKey::TKey;

constexpr unsigned kF8 = 0x77;
constexpr unsigned kF9 = 0x78;
constexpr unsigned kCtrl = 2;

class TRetrySwitch : public TTimerSwitch {
public:
    bool enabled = false;
    void SetEnabled(bool on) override { enabled = on; }
};

// The trigger binds its key through the binding, as in the program.
class HotKeyBinding : public ::testing::Test {
protected:
    TEngineOptions options;
    TEvents events;
    TFakeDesktop desktop{events};
    TFakeShellHost shell{events};
    TFakeVolume volume{events};
    TFakeNotices notices{events};
    TFakeHotKey hotKey;
    TRetrySwitch retryTimer;
    THotKeyBinding binding{hotKey, notices, retryTimer};
    TTrigger trigger{options, desktop, volume, shell, binding};

    HotKeyBinding() { options.cboHotkey1 = kDefaultKeyItem; }

    // Binds the key the options name; returns what it made the shell do.
    TEvents Bind(int item, bool ctrl) {
        options.cboHotkey1 = item;
        options.chkCtrl1 = ctrl;
        events.clear();
        trigger.RegisterTriggerKey();
        return events;
    }
    TEvents Retry() {
        events.clear();
        binding.RetryTimerTimer();
        return events;
    }
};

const std::string kF8Notice = "notice:Glimra:단축키(F8)를 다른 프로그램이 사용하고 있습니다.\n그 "
                              "프로그램이 키를 놓아주면 자동으로 다시 연결합니다.";
const std::string kCtrlF8Notice =
    "notice:Glimra:단축키(Ctrl + F8)를 다른 프로그램이 사용하고 "
    "있습니다.\n그 프로그램이 키를 놓아주면 자동으로 다시 연결합니다.";

TEST_F(HotKeyBinding, AFreeKeyIsBoundSilentlyAndNothingIsRetried) {
    EXPECT_EQ(Bind(76, false), TEvents{});
    EXPECT_EQ(hotKey.keys, (std::vector<K>{{kF8, 0}}));
    EXPECT_TRUE(binding.IsRegistered(0));
    EXPECT_FALSE(retryTimer.enabled);
}

TEST_F(HotKeyBinding, AHeldKeyIsNamedOnceAndAskedForUntilItIsFree) {
    hotKey.heldElsewhere = {{kF8, kCtrl}};
    EXPECT_EQ(Bind(76, true), TEvents{kCtrlF8Notice});
    EXPECT_TRUE(retryTimer.enabled);

    // Still held: the timer asks again, the user hears nothing new.
    EXPECT_EQ(Retry(), TEvents{});
    EXPECT_EQ(Retry(), TEvents{});
    EXPECT_EQ(hotKey.retries, 2);
    EXPECT_TRUE(retryTimer.enabled);

    // The other program let go: the next tick takes the key and the timer stops.
    hotKey.heldElsewhere.clear();
    EXPECT_EQ(Retry(), TEvents{});
    EXPECT_TRUE(binding.IsRegistered(0));
    EXPECT_FALSE(retryTimer.enabled);
    EXPECT_EQ(hotKey.keys, (std::vector<K>{{kF8, kCtrl}}));
}

TEST_F(HotKeyBinding, RebindingTellsOnlyOfAKeyNotNamedBefore) {
    hotKey.heldElsewhere = {{kF8, 0}, {kF8, kCtrl}, {kF9, 0}};
    const std::string f9Notice = "notice:Glimra:단축키(F9)를 다른 프로그램이 사용하고 "
                                 "있습니다.\n그 프로그램이 키를 놓아주면 자동으로 다시 연결합니다.";
    // clang-format off
    const struct {
        const char* step;
        int item;
        bool ctrl;
        TEvents shell;
        bool retrying;
    } steps[] = {
        {"F8 held",                  76, false, {kF8Notice},     true},
        {"settings saved, same key", 76, false, {},              true},
        {"Ctrl added: another key",  76, true,  {kCtrlF8Notice}, true},
        {"F9, also held",            77, false, {f9Notice},      true},
        {"back to F8: news again",   76, false, {kF8Notice},     true},
        {"F10 is free",              78, false, {},              false},
        {"F8 after a free key",      76, false, {kF8Notice},     true},
    };
    // clang-format on
    for (const auto& s : steps) {
        SCOPED_TRACE(s.step);
        EXPECT_EQ(Bind(s.item, s.ctrl), s.shell);
        EXPECT_EQ(hotKey.keys.size(), 1u);
        EXPECT_EQ(retryTimer.enabled, s.retrying);
    }
}

TEST_F(HotKeyBinding, AKeyThatWasOursIsNewsWhenRefusedAgain) {
    EXPECT_EQ(Bind(76, false), TEvents{});
    // Another program took F8 in the moment between dropping and binding it again.
    hotKey.heldElsewhere = {{kF8, 0}};
    EXPECT_EQ(Bind(76, false), TEvents{kF8Notice});
}

// F8 alone is held by another program; Ctrl + Alt + F8 is free and bound without a word, and a
// combination that is held too is named whole.
TEST_F(HotKeyBinding, TheNoticeNamesTheWholeCombination) {
    hotKey.heldElsewhere = {{kF8, 0}, {kF8, 1}};
    EXPECT_EQ(Bind(76, false), TEvents{kF8Notice});
    options.chkAlt1 = true;
    EXPECT_EQ(Bind(76, true), TEvents{});
    EXPECT_TRUE(hotKey.IsRegistered(0));
    EXPECT_FALSE(retryTimer.enabled);
    options.chkAlt1 = false;
    options.chkShift1 = true;
    EXPECT_EQ(Bind(76, false), TEvents{"notice:Glimra:단축키(Shift + F8)를 다른 프로그램이 "
                                       "사용하고 있습니다.\n그 프로그램이 키를 놓아주면 자동으로 "
                                       "다시 연결합니다."});
}

TEST(HotKeyText, ModifiersInTheirUsualOrderThenTheListName) {
    const struct {
        unsigned key, modifiers;
        const char* text;
    } cases[] = {
        {0x77, 0, "F8"},           {0x77, 2, "Ctrl + F8"},
        {0x6B, 2, "Ctrl + Num +"}, {0x41, 15, "Ctrl + Alt + Shift + Win + A"},
        {0x24, 1, "Shift + Home"}, {0x77, 6, "Ctrl + Alt + F8"},
        {0xDE, 0, "0xDE"}, // no item of the list
    };
    for (const auto& c : cases)
        EXPECT_EQ(HotKeyText(c.key, c.modifiers), c.text) << c.text;
}

} // namespace
} // namespace glimra
