// testwin: a stand-in "other program" for the window and hotkey tests.
//   testwin --window --class C --title T [--popup|--popup-nosysmenu] [--hidden] [--owner-prev]
//           [--pos X Y] [--window ...]
//       one top-level window per --window group; prints "HWND 0x<hex> <class> <title>" for each,
//       then "READY"; ends when all its windows are destroyed or after 120 s.
//   testwin --hang-after-ready SECONDS --window ...
//       the same, but right after READY its window thread stops taking messages for SECONDS, as
//       a program does that is stuck in a long task; then prints "AWAKE" and goes on.
//   testwin --hold FILE --window ...
//       the same, holding FILE open (shared for reading only) until it ends: no other program
//       can rename or delete the file meanwhile.
//   testwin --hotkey VK [--ctrl] [--alt] [--shift]
//       shows the window "hotkey-target", registers VK (with the modifiers asked for) through TSysHotKey,
//       prints "READY" and "HOTKEY <index>" per press; ends on closing the window or after 60 s.
//   A window of --window posted kPopUpMessage (WM_APP + 1) opens a shown, unowned pop-up
//   without caption (class GlimraTestPopUp, WS_POPUP | WS_BORDER), as a messenger opens its
//   new-message note, and prints "POPUP 0x<hex>".
//   testwin (no arguments)
//       one window of class TestwinStarted titled with the executable's file name.
//   testwin --delete-missing
//       deletes hotkey 0 from an empty TSysHotKey; prints "RAISED" or "NOT RAISED".
// Output is UTF-8 and flushed per line, so a reading test never waits on a buffer.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cwchar>
#include <set>
#include <string>
#include <vector>

#include "common/Errors.h"
#include "common/win/Handles.h"
#include "common/win/WideText.h"
#include "platform/SysHotKey.h"

namespace glimra {
namespace {

constexpr UINT WindowLifetimeMs = 120000;
constexpr UINT HotKeyLifetimeMs = 60000;
constexpr int ExitUsage = 2;

void PrintLine(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

std::string HwndText(HWND window) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "0x%llx",
                  static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(window)));
    return buffer;
}

struct TWindowRequest {
    std::wstring className = L"GlimraTestWindow";
    std::wstring title;
    DWORD style = WS_OVERLAPPEDWINDOW;
    bool hidden = false;
    bool ownedByPrevious = false;
    bool hasPos = false;
    int x = 0;
    int y = 0;
};

int liveWindows = 0;
constexpr UINT kPopUpMessage = WM_APP + 1;
constexpr wchar_t kPopUpClass[] = L"GlimraTestPopUp";

void OpenPopUp() {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = &DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_INFOBK + 1);
    wc.lpszClassName = kPopUpClass;
    RegisterClassExW(&wc); // fails harmlessly from the second pop-up on
    HWND popUp = CreateWindowExW(0, kPopUpClass, L"", WS_POPUP | WS_BORDER, 600, 400, 240, 90,
                                 nullptr, nullptr, wc.hInstance, nullptr);
    if (!popUp) {
        PrintLine("FAILED popup");
        return;
    }
    ShowWindow(popUp, SW_SHOWNOACTIVATE);
    PrintLine("POPUP " + HwndText(popUp));
}

LRESULT CALLBACK CountingWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DESTROY && --liveWindows <= 0)
        PostQuitMessage(0);
    if (message == kPopUpMessage) {
        OpenPopUp();
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

void RegisterClassOnce(const std::wstring& name, std::set<std::wstring>& registered) {
    if (!registered.insert(name).second)
        return;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = &CountingWindowProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)); // IDC_ARROW
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = name.c_str();
    RegisterClassExW(&wc);
}

void CALLBACK QuitOnTimer(HWND, UINT, UINT_PTR, DWORD) {
    PostQuitMessage(0);
}

int RunMessageLoop(UINT lifetimeMs) {
    SetTimer(nullptr, 0, lifetimeMs, &QuitOnTimer);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return 0;
}

bool ParseWindows(const std::vector<std::wstring>& args, std::vector<TWindowRequest>& out) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::wstring& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == L"--window") {
            out.emplace_back();
            continue;
        }
        if (out.empty())
            return false;
        TWindowRequest& w = out.back();
        if (a == L"--class" && hasValue)
            w.className = args[++i];
        else if (a == L"--title" && hasValue)
            w.title = args[++i];
        else if (a == L"--popup")
            w.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
        else if (a == L"--popup-nosysmenu")
            w.style = WS_POPUP | WS_BORDER;
        else if (a == L"--hidden")
            w.hidden = true;
        else if (a == L"--owner-prev")
            w.ownedByPrevious = true;
        else if (a == L"--pos" && i + 2 < args.size()) {
            w.hasPos = true;
            w.x = std::wcstol(args[++i].c_str(), nullptr, 10);
            w.y = std::wcstol(args[++i].c_str(), nullptr, 10);
        } else
            return false;
    }
    return !out.empty();
}

int RunWindows(const std::vector<std::wstring>& args, DWORD hangMs) {
    std::vector<TWindowRequest> requests;
    if (!ParseWindows(args, requests))
        return ExitUsage;
    std::set<std::wstring> registered;
    HWND previous = nullptr;
    int index = 0;
    for (const TWindowRequest& w : requests) {
        RegisterClassOnce(w.className, registered);
        const int x = w.hasPos ? w.x : 80 + 30 * index;
        const int y = w.hasPos ? w.y : 80 + 30 * index;
        HWND window = CreateWindowExW(0, w.className.c_str(), w.title.c_str(), w.style, x, y, 320,
                                      200, w.ownedByPrevious ? previous : nullptr, nullptr,
                                      GetModuleHandleW(nullptr), nullptr);
        if (!window) {
            PrintLine("FAILED " + WideToUtf8(w.className));
            return 1;
        }
        ++liveWindows;
        if (!w.hidden)
            ShowWindow(window, SW_SHOWNORMAL);
        PrintLine("HWND " + HwndText(window) + " " + WideToUtf8(w.className) + " " +
                  WideToUtf8(w.title));
        previous = window;
        ++index;
    }
    PrintLine("READY");
    if (hangMs > 0) {
        Sleep(hangMs);
        PrintLine("AWAKE");
    }
    return RunMessageLoop(WindowLifetimeMs);
}

LRESULT CALLBACK QuitOnDestroyProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DESTROY)
        PostQuitMessage(0);
    return DefWindowProcW(window, message, wParam, lParam);
}

int RunHotKey(const std::vector<std::wstring>& args) {
    if (args.empty())
        return ExitUsage;
    const unsigned virtualKey = static_cast<unsigned>(std::wcstoul(args[0].c_str(), nullptr, 0));
    // The modifier bits of the hotkey component: Shift 1, Ctrl 2, Alt 4.
    unsigned modifiers = 0;
    for (size_t i = 1; i < args.size(); ++i) {
        if (args[i] == L"--shift")
            modifiers |= 1u;
        else if (args[i] == L"--ctrl")
            modifiers |= 2u;
        else if (args[i] == L"--alt")
            modifiers |= 4u;
        else
            return ExitUsage;
    }
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = &QuitOnDestroyProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = L"GlimraHotKeyTarget";
    RegisterClassExW(&wc);
    HWND target = CreateWindowExW(0, wc.lpszClassName, L"hotkey-target", WS_OVERLAPPEDWINDOW, 100,
                                  100, 320, 200, nullptr, nullptr, wc.hInstance, nullptr);
    ShowWindow(target, SW_SHOWNORMAL);

    TSysHotKey hotKey;
    hotKey.OnHotKey = [](int index) { PrintLine("HOTKEY " + std::to_string(index)); };
    hotKey.SetActive(true);
    hotKey.Add(virtualKey, modifiers);
    PrintLine("READY");
    return RunMessageLoop(HotKeyLifetimeMs);
}

int RunDeleteMissing() {
    TSysHotKey hotKey;
    hotKey.SetActive(true);
    try {
        hotKey.Delete(0);
        PrintLine("NOT RAISED");
    } catch (const TGlimraError&) {
        PrintLine("RAISED");
    }
    return 0;
}

// Started without arguments, as a program that another one starts: one window of class
// "TestwinStarted" titled with the executable's file name, so a test sees who was started.
int RunStartedBare() {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    const wchar_t* name = wcsrchr(path, L'\\');
    std::vector<std::wstring> args = {L"--window", L"--class", L"TestwinStarted", L"--title",
                                      name ? name + 1 : path};
    return RunWindows(args, 0);
}

int Run() {
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv)
        return ExitUsage;
    std::vector<std::wstring> args(argv + 1, argv + argc);
    LocalFree(argv);
    if (args.empty())
        return RunStartedBare();
    DWORD hangMs = 0;
    if (args.size() > 2 && args[0] == L"--hang-after-ready") {
        hangMs = 1000 * static_cast<DWORD>(std::wcstoul(args[1].c_str(), nullptr, 10));
        args.erase(args.begin(), args.begin() + 2);
    }
    // Holds a file open, sharing it for reading only, for as long as the windows live: no other
    // program can rename or delete it meanwhile.
    TKernelHandle held;
    if (args.size() > 2 && args[0] == L"--hold") {
        held.reset(CreateFileW(args[1].c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!held)
            return ExitUsage;
        args.erase(args.begin(), args.begin() + 2);
    }
    const std::wstring mode = args.front();
    if (mode == L"--window")
        return RunWindows(args, hangMs);
    if (mode == L"--hotkey")
        return RunHotKey({args.begin() + 1, args.end()});
    if (mode == L"--delete-missing")
        return RunDeleteMissing();
    return ExitUsage;
}

} // namespace
} // namespace glimra

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    return glimra::Run();
}
