// Measures one hiding pass of the engine against the floor (bare EnumWindows plus ShowWindow of
// the same targets) and against a pass whose window list takes one process snapshot per
// window, all in one run over 200 windows of 20 helper processes.
//   HidePassBench.exe [rounds]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "common/win/ExecutablePath.h"
#include "common/win/WideText.h"
#include "engine/Catalogue.h"
#include "engine/HideShow.h"
#include "engine/win/EnginePortsWin.h"
#include "platform/WinList.h"
#include "support/win/ChildProcess.h"

namespace glimra {
namespace {

constexpr int kProcesses = 20;
constexpr int kWindowsPerProcess = 10;

class TQuietShellHost : public TShellHostPort {
public:
    bool HotKeyEnabled() const override { return true; }
    void SetTrayIconActive(bool) override {}
    void CloseSettingsWindow() override {}
};

std::unique_ptr<test::TChildProcess> StartHelper(const std::wstring& exe,
                                                 const std::wstring& className, int index) {
    std::vector<std::wstring> args;
    for (int w = 0; w < kWindowsPerProcess; ++w)
        args.insert(args.end(), {L"--window", L"--class", className, L"--title",
                                 L"bench " + std::to_wstring(index) + L"-" + std::to_wstring(w),
                                 L"--pos", std::to_wstring(20 * w), std::to_wstring(30 * index)});
    return std::make_unique<test::TChildProcess>(exe, args);
}

double Milliseconds(const std::function<void()>& work) {
    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    work();
    QueryPerformanceCounter(&end);
    return 1000.0 * static_cast<double>(end.QuadPart - start.QuadPart) /
           static_cast<double>(frequency.QuadPart);
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

BOOL CALLBACK CollectWindow(HWND window, LPARAM handles) {
    reinterpret_cast<std::vector<HWND>*>(handles)->push_back(window);
    return TRUE;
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

    // Half the processes hold browser frames (targets), half windows of no interest.
    std::vector<std::unique_ptr<test::TChildProcess>> helpers;
    for (int i = 0; i < kProcesses; ++i)
        helpers.push_back(i % 2 == 0 ? StartHelper(browser, L"IEFrame", i)
                                     : StartHelper(other, L"BenchOther", i));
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
        std::printf("windows listed: %d, targets: %zu\n", list.Count(), targets.size());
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
    auto enginePass = [&](TWinList::TExeLookup lookup) {
        TWinList list(lookup); // a fresh list, as at the first hide after windows changed
        TWinDesktop desktop(list);
        HideShowTargets(false, options, desktop, shell);
    };
    std::vector<double> engine, floor, perWindow, listOnly, warm;
    const std::function<void()> measurements[] = {
        [&] {
            TWinList list;
            list.Refresh();
            TWinDesktop desktop(list);
            warm.push_back(Milliseconds([&] { HideShowTargets(false, options, desktop, shell); }));
        },
        [&] {
            engine.push_back(Milliseconds([&] { enginePass(TWinList::TExeLookup::kOneSnapshot); }));
        },
        [&] {
            floor.push_back(Milliseconds([&] {
                // The same windows in the same order as the pass: the Z order of the moment.
                std::vector<HWND> all;
                EnumWindows(&CollectWindow, reinterpret_cast<LPARAM>(&all));
                for (HWND window : all)
                    if (targetSet.count(window))
                        ShowWindow(window, SW_HIDE);
            }));
        },
        [&] {
            perWindow.push_back(
                Milliseconds([&] { enginePass(TWinList::TExeLookup::kSnapshotPerWindow); }));
        },
    };
    showAll();
    for (int r = 0; r < rounds; ++r) {
        // The order turns each round, so no kind always follows the same one.
        for (int k = 0; k < 4; ++k) {
            measurements[(r + k) % 4]();
            showAll();
        }
        listOnly.push_back(Milliseconds([] {
            TWinList list;
            list.Refresh();
        }));
    }
    const double a = Median(engine), b = Median(floor), c = Median(perWindow);
    std::printf("(a) engine hiding pass:               %8.2f ms\n", a);
    std::printf("(b) floor, EnumWindows + ShowWindow:  %8.2f ms\n", b);
    std::printf("(c) pass, one snapshot per window:    %8.2f ms\n", c);
    std::printf("    the same with the list already built: %8.2f ms\n", Median(warm));
    std::printf("    of which building the window list:  %8.2f ms\n", Median(listOnly));
    std::printf("ratio a/b: %.2f (goal <= 1.5)   ratio c/b: %.2f   (median of %d rounds)\n", a / b,
                c / b, rounds);
    helpers.clear();
    return a / b <= 1.5 ? 0 : 3;
}

} // namespace
} // namespace glimra

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    return glimra::Run(rounds);
}
