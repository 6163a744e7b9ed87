#include "engine/HideShow.h"

#include <algorithm>
#include <array>
#include <string_view>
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

// Helper windows of players and sockets that were never meant to be seen.
bool ExcludedFromShowing(std::string_view title) {
    constexpr std::array<std::string_view, 5> kWords{"MCI", "Socket", "ActiveMovie", "AC3Filter",
                                                     "afreeca multiview"};
    for (std::string_view word : kWords)
        if (Contains(title, word))
            return true;
    return false;
}

// These players come back on their own after a plain hide; a round through the minimized
// state keeps them down.
bool IsThreeStepPlayer(std::string_view foldedExe) {
    return foldedExe == "kmplayer.exe" || foldedExe == "player.exe" ||
           foldedExe == "ddokddoki.exe" || foldedExe == "alsee.exe";
}

// Messenger chat windows come back after everything else, so they end up in front.
void ShowTarget(const TWindowEntry& entry, const TEngineOptions& options, TDesktopPort& desktop,
                std::vector<WindowHandle>& deferredShow) {
    if (ExcludedFromShowing(entry.title))
        return;
    if (options.ShowStateRadio2)
        desktop.ShowWindow(entry.handle, TShowCommand::kMinimize);
    else if (IsWatchedChatWindow(entry))
        deferredShow.push_back(entry.handle);
    else
        desktop.ShowWindow(entry.handle, TShowCommand::kShowNormal);
}

// The shows above run in their programs' own time, so the order of commands alone cannot put
// the chat windows in front: each is raised after its show.
void ShowDeferred(const std::vector<WindowHandle>& deferredShow, TDesktopPort& desktop) {
    for (WindowHandle handle : deferredShow) {
        desktop.ShowWindow(handle, TShowCommand::kShowNormal);
        desktop.RaiseWindow(handle);
    }
}

bool IsAmong(const std::vector<WindowHandle>& handles, WindowHandle handle) {
    return std::find(handles.begin(), handles.end(), handle) != handles.end();
}

// A program rule's pop-ups, owned and tool windows are not in the list: a messenger's
// new-message pop-up must go down with its main window.
void HideUnlistedOfProgramRules(const TEngineOptions& options, TDesktopPort& desktop,
                                const std::vector<WindowHandle>& listed,
                                std::vector<WindowHandle>& hidden) {
    if (!HasProgramRules(options))
        return;
    const auto ofProgramRule = [&](std::string_view exeName) {
        return IsProgramRuleExe(options, FoldAscii(exeName));
    };
    for (const TWindowEntry& entry : desktop.VisibleWindowsOf(ofProgramRule))
        if (!IsAmong(listed, entry.handle) && IsProgramRuleWindow(options, entry) &&
            HideTarget(entry, desktop))
            hidden.push_back(entry.handle);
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

std::vector<WindowHandle> HideShowTargets(bool show, const TEngineOptions& options,
                                          TDesktopPort& desktop, TShellHostPort& shellHost) {
    std::vector<WindowHandle> deferredShow;
    std::vector<WindowHandle> hidden;
    std::vector<WindowHandle> listed;
    desktop.Refresh();
    const int count = desktop.Count();
    const TDirection direction = show ? TDirection::kShowing : TDirection::kHiding;
    for (int i = 0; i < count; ++i) {
        // A copy: taking the program's windows down below may run code that refreshes the list.
        const TWindowEntry entry = desktop.Entry(i);
        listed.push_back(entry.handle);
        const bool target = IsTarget(options, entry, direction);
        if (IsOwnWindow(options, entry)) {
            shellHost.SetTrayIconActive(show);
            if (show)
                shellHost.BringBackOwnWindows();
            else
                shellHost.TakeDownOwnWindows();
        }
        if (!target)
            continue;
        if (show) {
            ShowTarget(entry, options, desktop, deferredShow);
            continue;
        }
        const bool wasVisible = desktop.IsVisible(entry.handle);
        if (HideTarget(entry, desktop) && wasVisible)
            hidden.push_back(entry.handle);
    }
    if (!show)
        HideUnlistedOfProgramRules(options, desktop, listed, hidden);
    ShowDeferred(deferredShow, desktop);
    return hidden;
}

void ShowTargetsAmong(const TEngineOptions& options, TDesktopPort& desktop,
                      const std::function<bool(const TWindowEntry&)>& among) {
    std::vector<WindowHandle> deferredShow;
    desktop.Refresh();
    const int count = desktop.Count();
    for (int i = 0; i < count; ++i) {
        const TWindowEntry entry = desktop.Entry(i);
        if (among(entry) && IsTarget(options, entry, TDirection::kShowing))
            ShowTarget(entry, options, desktop, deferredShow);
    }
    ShowDeferred(deferredShow, desktop);
}

} // namespace glimra
