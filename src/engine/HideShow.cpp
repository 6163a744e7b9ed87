#include "engine/HideShow.h"

#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

#include "common/Text.h"
#include "engine/Catalogue.h"

namespace glimra {

namespace {

bool Contains(std::string_view title, std::string_view word) {
    return title.find(word) != std::string_view::npos;
}

// eMule's hidden socket window must stay as it is, or the program misbehaves.
bool ExcludedFromHiding(std::string_view title) {
    return Contains(title, "CAsyncSocket") && Contains(title, "eMule");
}

// These players come back on their own after a plain hide; a round through the minimized
// state keeps them down.
bool IsThreeStepPlayer(std::string_view foldedExe) {
    return foldedExe == "kmplayer.exe" || foldedExe == "player.exe" ||
           foldedExe == "ddokddoki.exe" || foldedExe == "alsee.exe";
}

// A plain show would give a maximized window its normal size, and would activate it: the focus
// would end wherever the last program to take its command put it.
TShowCommand ShowCommandFor(const TTakenDown& window, const TWindowEntry& entry) {
    if (window.look.state != TWindowShowState::kMaximized)
        return TShowCommand::kShowNoActivate;
    // The hide left such a player minimized: only an explicit maximize brings it back so.
    if (IsThreeStepPlayer(FoldAscii(entry.exeName)))
        return TShowCommand::kShowMaximized;
    return TShowCommand::kShowInItsState;
}

// A window whose place is not known comes behind those whose places are.
int StackKey(const TTakenDown& window) {
    return window.look.stackRank == TWindowLook::kUnknownRank ? TWindowLook::kMaxRank + 1
                                                              : window.look.stackRank;
}

bool FrontFirst(const TTakenDown& a, const TTakenDown& b) {
    return StackKey(a) < StackKey(b);
}

bool BackFirst(const TTakenDown& a, const TTakenDown& b) {
    return StackKey(b) < StackKey(a);
}

// A window with the command that brings it back.
using TShowStep = std::pair<const TTakenDown*, TShowCommand>;

// The order the show's raises and its activation leave: the last raised in front, the focused
// window before all. A window without a place from the hide is left out: nothing says where it
// belongs.
std::vector<WindowHandle> FrontFirstWithPlaces(const std::vector<TShowStep>& backFirst,
                                               std::optional<WindowHandle> focused) {
    std::vector<WindowHandle> frontFirst;
    if (focused)
        frontFirst.push_back(*focused);
    for (auto it = backFirst.rbegin(); it != backFirst.rend(); ++it) {
        const TTakenDown& window = *it->first;
        if (window.handle != focused && window.look.stackRank != TWindowLook::kUnknownRank)
            frontFirst.push_back(window.handle);
    }
    return frontFirst;
}

void ShowAllMinimized(std::vector<TTakenDown> windows, TDesktopPort& desktop) {
    std::stable_sort(windows.begin(), windows.end(), FrontFirst);
    for (const TTakenDown& window : windows)
        desktop.ShowWindow(window.handle, TShowCommand::kMinimize);
}

bool IsAmong(const std::vector<WindowHandle>& handles, WindowHandle handle) {
    return std::find(handles.begin(), handles.end(), handle) != handles.end();
}

const TTakenDown* FindAmong(std::span<const TTakenDown> windows, WindowHandle handle) {
    for (const TTakenDown& window : windows)
        if (window.handle == handle)
            return &window;
    return nullptr;
}

// Takes the target down, noting how it looked when it was on the screen.
void TakeDown(const TWindowEntry& entry, const THideSnapshot& snapshot, TDesktopPort& desktop,
              std::span<const TTakenDown> showsOnTheirWay, std::vector<TTakenDown>& hidden) {
    // Read before its commands change it.
    std::optional<TWindowShowState> onScreenAs = desktop.OnScreenAs(entry.handle);
    if (!onScreenAs)
        if (const TTakenDown* coming = FindAmong(showsOnTheirWay, entry.handle))
            onScreenAs = coming->look.state;
    if (!onScreenAs) {
        HideTarget(entry, desktop);
        return;
    }
    const TTakenDown taken = snapshot.Take(entry.handle, *onScreenAs);
    if (HideTarget(entry, desktop))
        hidden.push_back(taken);
}

// A program rule's pop-ups, owned and tool windows are not in the list: a messenger's
// new-message pop-up must go down with its main window.
void HideUnlistedOfProgramRules(const TEngineOptions& options, TDesktopPort& desktop,
                                const THideSnapshot& snapshot,
                                const std::vector<WindowHandle>& listed,
                                std::vector<TTakenDown>& hidden) {
    if (!HasProgramRules(options))
        return;
    const auto ofProgramRule = [&](std::string_view exeName) {
        return IsProgramRuleExe(options, FoldAscii(exeName));
    };
    for (const TWindowEntry& entry : desktop.VisibleWindowsOf(ofProgramRule))
        if (!IsAmong(listed, entry.handle) && IsProgramRuleWindow(options, entry))
            TakeDown(entry, snapshot, desktop, {}, hidden);
}

} // namespace

bool HideTarget(const TWindowEntry& entry, TDesktopPort& desktop) {
    if (ExcludedFromHiding(entry.title))
        return false;
    if (IsThreeStepPlayer(FoldAscii(entry.exeName))) {
        desktop.ShowWindow(entry.handle, TShowCommand::kHide);
        desktop.ShowWindow(entry.handle, TShowCommand::kMinimize);
    }
    desktop.ShowWindow(entry.handle, TShowCommand::kHide);
    return true;
}

THideSnapshot::THideSnapshot(const TDesktopPort& desktop)
    : desktop_(desktop), focused_(desktop.FocusedWindow()) {
    const std::vector<WindowHandle> order = desktop.StackingOrder();
    const std::size_t ranked = std::min<std::size_t>(order.size(), TWindowLook::kMaxRank + 1);
    ranks_.reserve(ranked);
    for (std::size_t i = 0; i < ranked; ++i)
        ranks_.emplace(order[i], static_cast<int>(i));
}

TTakenDown THideSnapshot::Take(WindowHandle handle, TWindowShowState state) const {
    TTakenDown window{handle, {state}};
    if (const auto found = ranks_.find(handle); found != ranks_.end())
        window.look.stackRank = found->second;
    window.look.focused = focused_ == handle;
    return window;
}

std::vector<TTakenDown> HideTargets(const TEngineOptions& options, TDesktopPort& desktop,
                                    TShellHostPort& shellHost,
                                    std::span<const TTakenDown> showsOnTheirWay) {
    std::vector<TTakenDown> hidden;
    std::vector<WindowHandle> listed;
    const THideSnapshot snapshot(desktop);
    desktop.Refresh();
    const int count = desktop.Count();
    for (int i = 0; i < count; ++i) {
        // A copy: taking the program's windows down below may run code that refreshes the list.
        const TWindowEntry entry = desktop.Entry(i);
        listed.push_back(entry.handle);
        if (IsOwnWindow(options, entry)) {
            shellHost.SetTrayIconActive(false);
            shellHost.TakeDownOwnWindows();
        }
        if (IsTarget(options, entry, TDirection::kHiding))
            TakeDown(entry, snapshot, desktop, showsOnTheirWay, hidden);
    }
    HideUnlistedOfProgramRules(options, desktop, snapshot, listed, hidden);
    return hidden;
}

TShownWindows ShowTakenDown(const TEngineOptions& options, TDesktopPort& desktop,
                            const std::vector<TTakenDown>& windows) {
    TShownWindows shown;
    for (const TTakenDown& window : windows)
        shown.all.push_back(window.handle);
    if (options.ShowStateRadio2) {
        ShowAllMinimized(windows, desktop);
        return shown;
    }
    // Taking a window down brings the next one to the front, so the hide leaves the stacking
    // order changed; each window is raised after its show, from the back, and the programs take
    // their commands about in the order given. Nothing surer is there without waiting on the
    // programs: a command to put a window behind another runs whenever its program gets to it,
    // and may find that other one anywhere by then. What a slow program leaves out of place, the
    // follow-up puts right.
    std::vector<TTakenDown> backFirst = windows;
    std::stable_sort(backFirst.begin(), backFirst.end(), BackFirst);
    std::vector<TShowStep> showOrder, chats;
    for (const TTakenDown& window : backFirst) {
        const TWindowEntry entry = desktop.Identify(window.handle);
        if (window.look.focused)
            shown.focused = window.handle;
        (IsWatchedChatWindow(entry) ? chats : showOrder)
            .emplace_back(&window, ShowCommandFor(window, entry));
    }
    showOrder.insert(showOrder.end(), chats.begin(), chats.end()); // chat windows in front
    for (const auto& [window, command] : showOrder) {
        desktop.ShowWindow(window->handle, command);
        desktop.RaiseWindow(window->handle);
    }
    if (shown.focused)
        desktop.Activate(*shown.focused);
    shown.frontFirst = FrontFirstWithPlaces(showOrder, shown.focused);
    return shown;
}

} // namespace glimra
