#include "platform/SysHotKey.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "common/Errors.h"

namespace glimra {
namespace {

TEST(HotKeyModifiersTest, CallerBitsMapToSystemFlags) {
    struct TCase {
        unsigned bits;
        unsigned system;
    };
    const TCase cases[] = {
        {0, 0},
        {1, MOD_SHIFT},
        {2, MOD_CONTROL},
        {4, MOD_ALT},
        {8, MOD_WIN},
        {3, MOD_SHIFT | MOD_CONTROL},
        {15, MOD_SHIFT | MOD_CONTROL | MOD_ALT | MOD_WIN},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(ToSystemModifiers(c.bits), c.system) << "bits " << c.bits;
}

// Keys nobody else on a test desktop holds: F13..F16 with Ctrl+Alt (bits 1 and 2).
constexpr unsigned Mods = 2 | 4;
const THotKey KeyA{VK_F13, Mods};
const THotKey KeyB{VK_F14, Mods};
const THotKey KeyC{VK_F15, Mods};

// Whether anybody holds the key, found by trying to take it for this thread for a moment.
bool HeldElsewhere(const THotKey& key) {
    constexpr int probeId = 0xBEEF;
    if (!RegisterHotKey(nullptr, probeId, ToSystemModifiers(key.modifiers), key.virtualKey))
        return true;
    UnregisterHotKey(nullptr, probeId);
    return false;
}

void PumpMessages() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// Pumps until done() holds or a generous deadline passes; returns done().
bool PumpUntil(const std::function<bool()>& done) {
    const ULONGLONG end = GetTickCount64() + 10000;
    while (!done() && GetTickCount64() < end) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        PumpMessages();
    }
    return done();
}

TEST(SysHotKeyTest, DeletingFromAnEmptyListRaisesAndKeepsItEmpty) {
    TSysHotKey hotKey;
    hotKey.SetActive(true);
    EXPECT_THROW(hotKey.Delete(0), TGlimraError);
    EXPECT_EQ(hotKey.Count(), 0);
}

TEST(SysHotKeyTest, DeletingAMissingIndexLeavesTheListAlone) {
    TSysHotKey hotKey;
    hotKey.SetActive(true);
    hotKey.Add(KeyA.virtualKey, KeyA.modifiers);
    for (int index : {-1, 1, 5})
        EXPECT_THROW(hotKey.Delete(index), TGlimraError) << index;
    ASSERT_EQ(hotKey.Count(), 1);
    EXPECT_TRUE(hotKey.IsRegistered(0));
    EXPECT_TRUE(HeldElsewhere(KeyA));
}

TEST(SysHotKeyTest, DeletingInTheMiddleMovesLaterKeysToTheirNewIndex) {
    TSysHotKey hotKey;
    hotKey.SetActive(true);
    for (const THotKey& key : {KeyA, KeyB, KeyC})
        hotKey.Add(key.virtualKey, key.modifiers);
    ASSERT_TRUE(hotKey.IsRegistered(2));

    hotKey.Delete(1);

    ASSERT_EQ(hotKey.Count(), 2);
    EXPECT_EQ(hotKey.Key(0), KeyA);
    EXPECT_EQ(hotKey.Key(1), KeyC);
    EXPECT_TRUE(hotKey.IsRegistered(0));
    EXPECT_TRUE(hotKey.IsRegistered(1));
    EXPECT_FALSE(HeldElsewhere(KeyB));
    EXPECT_TRUE(HeldElsewhere(KeyC));
    // The last key now lives under identifier 1, and nothing is left under 2.
    EXPECT_FALSE(UnregisterHotKey(hotKey.Handle(), 2));
    EXPECT_TRUE(UnregisterHotKey(hotKey.Handle(), 1));
    EXPECT_FALSE(HeldElsewhere(KeyC));
}

// The key taken by this thread for the life of the holder, as another program would hold it.
class THeldByAnother {
public:
    explicit THeldByAnother(const THotKey& key) {
        EXPECT_TRUE(RegisterHotKey(nullptr, kId, ToSystemModifiers(key.modifiers), key.virtualKey));
    }
    ~THeldByAnother() { Release(); }
    THeldByAnother(const THeldByAnother&) = delete;
    THeldByAnother& operator=(const THeldByAnother&) = delete;
    void Release() { UnregisterHotKey(nullptr, kId); }

private:
    static constexpr int kId = 0x77;
};

TEST(SysHotKeyTest, AKeyHeldByAnotherIsKeptButMarkedUnregistered) {
    THeldByAnother other(KeyB);
    {
        TSysHotKey hotKey;
        hotKey.SetActive(true);
        hotKey.Add(KeyA.virtualKey, KeyA.modifiers);
        hotKey.Add(KeyB.virtualKey, KeyB.modifiers);
        ASSERT_EQ(hotKey.Count(), 2);
        EXPECT_TRUE(hotKey.IsRegistered(0));
        EXPECT_FALSE(hotKey.IsRegistered(1));
        // What a window spy shows of the window: the key it holds, none for the refused one.
        EXPECT_EQ(
            reinterpret_cast<UINT_PTR>(GetPropW(hotKey.Handle(), L"HotKey0")),
            static_cast<UINT_PTR>(MAKELONG(KeyA.virtualKey, ToSystemModifiers(KeyA.modifiers))));
        EXPECT_EQ(GetPropW(hotKey.Handle(), L"HotKey1"), nullptr);
        // Deleting the first moves the second down; still refused, still no property.
        hotKey.Delete(0);
        EXPECT_EQ(GetPropW(hotKey.Handle(), L"HotKey0"), nullptr);
    }
}

TEST(SysHotKeyTest, RegistersOnlyWhileActiveAndReleasesOnDestruction) {
    {
        TSysHotKey hotKey;
        hotKey.Add(KeyA.virtualKey, KeyA.modifiers);
        EXPECT_FALSE(hotKey.IsRegistered(0));
        EXPECT_FALSE(HeldElsewhere(KeyA));

        hotKey.SetActive(true);
        EXPECT_TRUE(hotKey.IsRegistered(0));
        EXPECT_TRUE(HeldElsewhere(KeyA));

        hotKey.SetActive(false);
        EXPECT_FALSE(HeldElsewhere(KeyA));
        hotKey.SetActive(true);
    }
    EXPECT_FALSE(HeldElsewhere(KeyA));
}

TEST(SysHotKeyTest, ARetryTakesARefusedKeyOnceItIsFreeAndOnlyWhileActive) {
    THeldByAnother other(KeyB);
    TSysHotKey hotKey;
    hotKey.SetActive(true);
    hotKey.Add(KeyB.virtualKey, KeyB.modifiers);
    hotKey.RetryRefused();
    EXPECT_FALSE(hotKey.IsRegistered(0));

    other.Release();
    hotKey.RetryRefused();
    EXPECT_TRUE(hotKey.IsRegistered(0));
    EXPECT_TRUE(HeldElsewhere(KeyB));

    hotKey.SetActive(false);
    hotKey.RetryRefused();
    EXPECT_FALSE(hotKey.IsRegistered(0));
    EXPECT_FALSE(HeldElsewhere(KeyB));
}

// Systems that ignore MOD_NOREPEAT send one WM_HOTKEY per key repeat; they all come before the
// release poll can run.
TEST(SysHotKeyTest, RepeatsBeforeTheReleaseAreOnePress) {
    TSysHotKey hotKey;
    hotKey.SetActive(true);
    hotKey.Add(KeyA.virtualKey, KeyA.modifiers);
    hotKey.Add(KeyB.virtualKey, KeyB.modifiers);
    std::vector<int> fired;
    hotKey.OnHotKey = [&](int index) { fired.push_back(index); };
    const LPARAM keyA = MAKELPARAM(ToSystemModifiers(KeyA.modifiers), KeyA.virtualKey);
    const LPARAM keyB = MAKELPARAM(ToSystemModifiers(KeyB.modifiers), KeyB.virtualKey);
    for (int repeat = 0; repeat < 3; ++repeat) {
        PostMessageW(hotKey.Handle(), WM_HOTKEY, 0, keyA);
        PostMessageW(hotKey.Handle(), WM_HOTKEY, 1, keyB);
    }
    PumpMessages();
    EXPECT_EQ(fired, (std::vector<int>{0, 1}));

    // Nobody holds F13 down here: the poll finds it released, and the next press counts.
    EXPECT_TRUE(PumpUntil([&] {
        PostMessageW(hotKey.Handle(), WM_HOTKEY, 0, keyA);
        PumpMessages();
        return fired.size() == 3;
    }));
    EXPECT_EQ(fired.back(), 0);
}

TEST(SysHotKeyTest, HotKeyMessageReportsTheIdentifierInItsLowWord) {
    TSysHotKey hotKey;
    std::vector<int> fired;
    hotKey.OnHotKey = [&](int index) { fired.push_back(index); };
    PostMessageW(hotKey.Handle(), WM_HOTKEY, 1, MAKELPARAM(MOD_CONTROL, VK_F13));
    PostMessageW(hotKey.Handle(), WM_HOTKEY, 0x00050000 | 2, 0);
    PumpMessages();
    EXPECT_EQ(fired, (std::vector<int>{1, 2}));
}

} // namespace
} // namespace glimra
