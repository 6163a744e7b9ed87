// Measures how soon a hiding pass clears the screen: the time from the trigger until the last
// target is no longer visible, for the engine's pass against the floor (a bare program that
// hides the same windows with ShowWindowAsync in the same order), all in one run over browser
// frames in processes of their own and windows of other programs beside them. Then the same for
// the show: from the trigger until the last target is back, the trigger's show of what its hide
// took down against a bare program that shows the same windows.
//   HidePassBench.exe [rounds]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "common/win/ExecutablePath.h"
#include "common/win/WideText.h"
#include "engine/Catalogue.h"
#include "engine/HideShow.h"
#include "engine/Trigger.h"
#include "engine/win/EnginePortsWin.h"
#include "platform/WinList.h"
#include "support/win/ChildProcess.h"

namespace glimra {
namespace {

constexpr int kBrowserProcesses = 40; // one frame each: the targets
constexpr int kOtherProcesses = 10;
constexpr int kWindowsPerOtherProcess = 4;
constexpr double kGoal = 1.3;

class TQuietShellHost : public TShellHostPort {
public:
    bool HotKeyEnabled() const override { return true; }
    void SetTrayIconActive(bool) override {}
    void TakeDownOwnWindows() override {}
    void BringBackOwnWindows() override {}
};

class TQuietVolume : public TVolumePort {
public:
    std::optional<int> Volume() const override { return 50; }
    void SetVolume(int) override {}
};

class TQuietHotKey : public THotKeyPort {
public:
    void Delete(int) override {}
    void Add(unsigned, unsigned) override {}
    bool IsRegistered(int) const override { return true; }
    void RetryRefused() override {}
};

std::unique_ptr<test::TChildProcess>
StartHelper(const std::wstring& exe, const std::wstring& className, int index, int windows) {
    std::vector<std::wstring> args;
    for (int w = 0; w < windows; ++w)
        args.insert(args.end(), {L"--window", L"--class", className, L"--title",
                                 L"bench " + std::to_wstring(index) + L"-" + std::to_wstring(w),
                                 L"--pos", std::to_wstring(20 * w + 10 * (index % 40)),
                                 std::to_wstring(15 * (index % 50))});
    return std::make_unique<test::TChildProcess>(exe, args);
}

double Now() {
    static const double frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return static_cast<double>(f.QuadPart);
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return 1000.0 * static_cast<double>(now.QuadPart) / frequency;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

BOOL CALLBACK CollectWindow(HWND window, LPARAM handles) {
    reinterpret_cast<std::vector<HWND>*>(handles)->push_back(window);
    return TRUE;
}

bool AnyVisible(const std::vector<HWND>& windows) {
    for (HWND window : windows)
        if (GetWindowLongPtrW(window, GWL_STYLE) & WS_VISIBLE)
            return true;
    return false;
}

bool AllVisible(const std::vector<HWND>& windows) {
    for (HWND window : windows)
        if (!(GetWindowLongPtrW(window, GWL_STYLE) & WS_VISIBLE))
            return false;
    return true;
}

struct TTimes {
    double call;  // until the pass returned
    double clear; // until the last target was gone from the screen
};

// Runs the trigger's work, then watches the targets until none is visible (or, for a show,
// until all are).
TTimes Measure(const std::vector<HWND>& targets, const std::function<void()>& trigger,
               bool show = false) {
    const double start = Now();
    trigger();
    const double returned = Now();
    while (show ? !AllVisible(targets) : AnyVisible(targets))
        Sleep(1);
    return {returned - start, Now() - start};
}

int Run(int rounds) {
    const std::wstring tools = Utf8ToWide(ExecutableDirectory());
    wchar_t tempPath[MAX_PATH];
    GetTempPathW(MAX_PATH, tempPath);
    const std::wstring work = std::wstring(tempPath) + L"glimra-bench";
    CreateDirectoryW(work.c_str(), nullptr);
    const std::wstring browser = work + L"\\iexplore.exe";
    const std::wstring other = work + L"\\benchother.exe";
    CopyFileW((tools + L"\\testwin.exe").c_str(), browser.c_str(), FALSE);
    CopyFileW((tools + L"\\testwin.exe").c_str(), other.c_str(), FALSE);

    std::vector<std::unique_ptr<test::TChildProcess>> helpers;
    for (int i = 0; i < kBrowserProcesses + kOtherProcesses; ++i)
        helpers.push_back(i % 5 == 4 ? StartHelper(other, L"BenchOther", i, kWindowsPerOtherProcess)
                                     : StartHelper(browser, L"IEFrame", i, 1));
    for (const auto& helper : helpers)
        if (!helper->Ready()) {
            std::fprintf(stderr, "a helper process did not start\n");
            return 1;
        }

    TEngineOptions options;
    options.Check_Messenger = options.Check_Player = options.Check_explorer = true;
    TQuietShellHost shell;
    std::vector<HWND> targets;
    {
        TWinList list;
        list.Refresh();
        for (int i = 0; i < list.Count(); ++i)
            if (IsTarget(options, list.Entry(i), TDirection::kHiding))
                targets.push_back(reinterpret_cast<HWND>(list.Entry(i).handle));
        std::printf("windows listed: %d, targets: %zu in %d processes\n", list.Count(),
                    targets.size(), kBrowserProcesses);
    }

    // Every measurement starts from the same quiet desktop: all targets shown, and every
    // helper done with the painting that showing set off.
    const std::set<HWND> targetSet(targets.begin(), targets.end());
    auto showAll = [&] {
        for (HWND window : targets)
            ShowWindow(window, SW_SHOWNORMAL);
        for (HWND window : targets)
            SendMessageW(window, WM_NULL, 0, 0);
        Sleep(300);
    };
    // Ostrel keeps its list, and so what it knows of the processes, from one pass to the next.
    TWinList keptList;
    keptList.Refresh();
    TWinDesktop keptDesktop(keptList);
    std::vector<double> engineCall, engineClear, floorClear, coldClear, ruleClear, listOnly;
    // A program on the list, running or not, has the pass look beyond the list as well.
    TEngineOptions withProgramRule = options;
    withProgramRule.Check_exename = true;
    withProgramRule.ProgramList = {"kakaotalk.exe"};
    const std::function<void()> measurements[] = {
        [&] {
            const TTimes t = Measure(targets, [&] { HideTargets(options, keptDesktop, shell); });
            engineCall.push_back(t.call);
            engineClear.push_back(t.clear);
        },
        [&] {
            floorClear.push_back(Measure(targets, [&] {
                                     // The same windows in the same order as the pass.
                                     std::vector<HWND> all;
                                     EnumWindows(&CollectWindow, reinterpret_cast<LPARAM>(&all));
                                     for (HWND window : all)
                                         if (targetSet.count(window))
                                             ShowWindowAsync(window, SW_HIDE);
                                 }).clear);
        },
        [&] {
            // The first trigger after the start: nothing known of any process yet.
            coldClear.push_back(Measure(targets, [&] {
                                    TWinList list;
                                    TWinDesktop desktop(list);
                                    HideTargets(options, desktop, shell);
                                }).clear);
        },
        [&] {
            ruleClear.push_back(
                Measure(targets, [&] { HideTargets(withProgramRule, keptDesktop, shell); }).clear);
        },
    };
    constexpr int kKinds = static_cast<int>(std::size(measurements));
    showAll();
    for (int r = 0; r < rounds; ++r) {
        // The order turns each round, so no kind always follows the same one.
        for (int k = 0; k < kKinds; ++k) {
            measurements[(r + k) % kKinds]();
            showAll();
        }
        const double start = Now();
        keptList.Refresh();
        listOnly.push_back(Now() - start);
    }
    const double a = Median(engineClear), b = Median(floorClear), c = Median(coldClear);
    std::printf("trigger to last target gone (median of %d rounds):\n", rounds);
    std::printf("(a) engine pass, list kept between passes:  %8.2f ms\n", a);
    std::printf("(b) floor, EnumWindows + ShowWindowAsync:   %8.2f ms\n", b);
    std::printf("(c) engine pass, first after the start:     %8.2f ms\n", c);
    std::printf("(d) pass (a) with a program on the list:    %8.2f ms (ratio d/b: %.2f)\n",
                Median(ruleClear), Median(ruleClear) / b);
    std::printf("    pass (a) returned after:                %8.2f ms\n", Median(engineCall));
    std::printf("    of which building the window list:      %8.2f ms\n", Median(listOnly));
    std::printf("ratio a/b: %.2f (goal <= %.1f: %s)   ratio c/b: %.2f\n", a / b, kGoal,
                a / b <= kGoal ? "met" : "NOT met", c / b);

    // The show, each from the same quiet desktop with every target down.
    auto settle = [&](bool visible) {
        while (visible ? !AllVisible(targets) : AnyVisible(targets))
            Sleep(1);
        for (HWND window : targets)
            SendMessageW(window, WM_NULL, 0, 0);
        Sleep(300);
    };
    TQuietVolume volume;
    TQuietHotKey hotKey;
    TTrigger trigger(options, keptDesktop, volume, shell, hotKey);
    std::vector<double> engineShow, engineShowCall, floorShow;
    const std::function<void()> shows[] = {
        [&] {
            trigger.SysHotKeyHotKey(); // the hide whose record the show brings back
            settle(false);
            const TTimes t = Measure(
                targets, [&] { trigger.SysHotKeyHotKey(); }, true);
            engineShow.push_back(t.clear);
            engineShowCall.push_back(t.call);
        },
        [&] {
            for (HWND window : targets)
                ShowWindowAsync(window, SW_HIDE);
            settle(false);
            floorShow.push_back(Measure(
                                    targets,
                                    [&] {
                                        std::vector<HWND> all;
                                        EnumWindows(&CollectWindow, reinterpret_cast<LPARAM>(&all));
                                        for (HWND window : all)
                                            if (targetSet.count(window))
                                                ShowWindowAsync(window, SW_SHOWNOACTIVATE);
                                    },
                                    true)
                                    .clear);
        },
    };
    for (int r = 0; r < rounds; ++r)
        for (int k = 0; k < 2; ++k) {
            shows[(r + k) % 2]();
            settle(true);
        }
    const double d = Median(engineShow), e = Median(floorShow);
    std::printf("trigger to last target back (median of %d rounds):\n", rounds);
    std::printf("(d) the trigger's show of what its hide took down: %8.2f ms\n", d);
    std::printf("(e) floor, EnumWindows + ShowWindowAsync:          %8.2f ms\n", e);
    std::printf("    show (d) returned after:                       %8.2f ms\n",
                Median(engineShowCall));
    std::printf("ratio d/e: %.2f (goal <= %.1f: %s)\n", d / e, kGoal,
                d / e <= kGoal ? "met" : "NOT met");
    const bool met = a / b <= kGoal && d / e <= kGoal;
    helpers.clear();
    return met ? 0 : 3;
}

} // namespace
} // namespace glimra

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    return glimra::Run(rounds);
}
