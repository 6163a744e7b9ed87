#include "platform/TrayIcon.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace glimra {
namespace {

// A shell that refuses the first adds it is asked for, as one that is still starting does, and
// answers a modify only for an icon it holds.
class TRefusingShell {
public:
    explicit TRefusingShell(int refusals) : refusals_(refusals) {}

    TTrayIcon::TShellNotify Notify() {
        return [this](DWORD message, NOTIFYICONDATAW* data) { return Take(message, *data); };
    }
    std::vector<std::string> calls;
    bool holdsIcon = false;

private:
    BOOL Take(DWORD message, const NOTIFYICONDATAW& data) {
        if (message == NIM_ADD) {
            calls.push_back("add");
            if (holdsIcon)
                return FALSE; // it is there already
            holdsIcon = refusals_-- <= 0;
            return holdsIcon;
        }
        if (message == NIM_MODIFY) {
            calls.push_back((data.uFlags & NIF_INFO) ? "balloon" : "modify");
            return holdsIcon;
        }
        calls.push_back("delete");
        holdsIcon = false;
        return TRUE;
    }
    int refusals_;
};

// Runs the thread's messages until done() holds or a generous deadline passes.
template <class Done> bool PumpUntil(Done done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
}

constexpr UINT kQuickRetryMs = 20;

TEST(TrayIconTest, AnIconTheShellRefusesAtFirstIsAskedForAgainAndShownOnlyOnceAdded) {
    TRefusingShell shell(2);
    TTrayIcon icon(nullptr, "hint", shell.Notify(), kQuickRetryMs);
    icon.SetActive(true);
    EXPECT_FALSE(icon.Active());
    // A notice asked for while the icon is missing waits for the icon.
    icon.ShowBalloon("Glimra", "notice");
    ASSERT_TRUE(PumpUntil([&] { return icon.Active(); }));
    EXPECT_EQ(shell.calls,
              (std::vector<std::string>{"add", "modify", "add", "modify", "add", "balloon"}));
}

TEST(TrayIconTest, AShellThatKeepsRefusingIsLeftAloneAfterTheRetries) {
    TRefusingShell shell(1000);
    TTrayIcon icon(nullptr, "hint", shell.Notify(), kQuickRetryMs);
    icon.SetActive(true);
    const auto adds = [&] { return std::count(shell.calls.begin(), shell.calls.end(), "add"); };
    ASSERT_TRUE(PumpUntil([&] { return adds() == 1 + TTrayIcon::kAddRetries; }));
    // Well past the retry period: no more asking.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    PumpUntil([&] { return std::chrono::steady_clock::now() > until; });
    EXPECT_EQ(adds(), 1 + TTrayIcon::kAddRetries);
    EXPECT_FALSE(icon.Active());
}

// After a restart of the taskbar, or when an add got lost on the way back, the shell may still
// hold the icon: the refused add is no failure.
TEST(TrayIconTest, AnIconTheShellStillHoldsCountsAsShown) {
    TRefusingShell shell(1000);
    shell.holdsIcon = true;
    TTrayIcon icon(nullptr, "hint", shell.Notify(), kQuickRetryMs);
    icon.SetActive(true);
    EXPECT_TRUE(icon.Active());
    icon.SetActive(false);
    EXPECT_FALSE(icon.Active());
    EXPECT_EQ(shell.calls, (std::vector<std::string>{"add", "modify", "delete"}));
}

} // namespace
} // namespace glimra
