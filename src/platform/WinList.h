#pragma once
// The list of other programs' top-level windows the engine may act on: the windows a user
// would find on the taskbar, including hidden ones. Every read here takes what the system
// holds about a window; none sends the window a message, so a program that has stopped
// answering cannot hold the list up.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>
#include <windows.h>

#include "common/DesktopTypes.h"
#include "platform/ProcessNames.h"

namespace glimra {

// Whether a window with these style bits would get a taskbar button of its own. A popup only
// counts when it looks like an application window (system menu, minimise box, not disabled).
bool PassesTaskbarTest(std::uint32_t style) noexcept;

// Whether the list takes the window as it is at this moment: titled, unowned, and on the
// taskbar by its own style or, while it shows a modal dialog, by its last active popup's.
bool IsListedWindow(HWND window);

// Every top-level window of the desktop, in Z order from the top.
std::vector<HWND> TopLevelWindows();

// The window's class and title as the window list reads them (at most 99 and 254 characters),
// without waiting on the window's thread.
std::string WindowClass(HWND window);
std::string WindowTitle(HWND window);

class TWinList {
public:
    // Collects no more windows than this in one pass.
    static constexpr int MaxWindows = 256;

    // Reads the whole desktop afresh: which windows are listed, and their titles, as they are
    // now. Only what never changes for a window (its class, its program) may come from before.
    void Refresh();
    int Count() const noexcept { return static_cast<int>(entries_.size()); }
    const TWindowEntry& Entry(int index) const { return entries_.at(static_cast<size_t>(index)); }

    // The class and executable name of any window, no title; an empty class when it is gone.
    TWindowEntry Identify(HWND window);
    std::string Title(HWND window);

    // Of the first maxWindows top-level windows, the visible ones of other processes whose
    // executable name ofProgram takes, with class and title, in Z order from the top. Each
    // process is asked for its name once.
    std::vector<TWindowEntry>
    VisibleWindowsOf(int maxWindows, const std::function<bool(std::string_view)>& ofProgram);
    // The first maxWindows top-level windows of other processes, with class and executable.
    std::vector<TWindowEntry> OthersWindows(int maxWindows);

private:
    std::vector<TWindowEntry> entries_;
    TProcessNames processNames_;
};

} // namespace glimra
