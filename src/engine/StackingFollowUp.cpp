#include "engine/StackingFollowUp.h"

#include <algorithm>

namespace glimra {

TStackingFollowUp::TStackingFollowUp(TDesktopPort& desktop, TTimerSwitch& timer)
    : desktop_(desktop), timer_(timer) {}

void TStackingFollowUp::Start(const TShownWindows& shown) {
    Stop();
    if (shown.frontFirst.size() < 2)
        return; // no order among them to keep
    places_.clear();
    for (const WindowHandle handle : shown.frontFirst)
        places_.emplace(handle, static_cast<int>(places_.size()));
    focusAtShow_ = desktop_.FocusedWindow();
    focusGiven_ = shown.focused;
    looks_ = 0;
    running_ = true;
    timer_.SetEnabled(true);
}

void TStackingFollowUp::Stop() {
    if (!running_)
        return;
    running_ = false;
    places_.clear();
    timer_.SetEnabled(false);
}

void TStackingFollowUp::Tick() {
    if (!running_)
        return;
    ++looks_;
    // The user has moved on: any raise of ours now would cover what they chose.
    if (FocusTakenElsewhere()) {
        Stop();
        return;
    }
    bool allOnScreen = true;
    const std::vector<WindowHandle> now = FollowedOnScreen(allOnScreen);
    const bool inOrder = std::is_sorted(
        now.begin(), now.end(), [this](auto a, auto b) { return places_.at(a) < places_.at(b); });
    // A window not back yet still has its show and its raise to come, and may land anywhere.
    if (inOrder && allOnScreen) {
        Stop();
        return;
    }
    if (!inOrder)
        RaiseOutOfPlace(now);
    if (looks_ >= kMaxLooks)
        Stop();
}

// A window that is gone is not in the stacking order, and so is passed over.
std::vector<WindowHandle> TStackingFollowUp::FollowedOnScreen(bool& allOnScreen) const {
    std::vector<WindowHandle> onScreen;
    for (const WindowHandle handle : desktop_.StackingOrder()) {
        if (!places_.contains(handle))
            continue;
        if (desktop_.IsVisible(handle))
            onScreen.push_back(handle);
        else
            allOnScreen = false;
    }
    return onScreen;
}

// The show's own focus change does not count, nor does the focus that the show found, until
// the window the show gave the focus to has it: from then on, any other window is the user's.
bool TStackingFollowUp::FocusTakenElsewhere() {
    const std::optional<WindowHandle> focused = desktop_.FocusedWindow();
    if (!focused)
        return false;
    if (focused == focusGiven_) {
        focusAtShow_.reset();
        return false;
    }
    return focused != focusAtShow_;
}

// Only raises, as the show's own: a window put behind another would take on that one's
// always-on-top state. The windows at the back that are already in their order stay; those in
// front of them are raised again from the back, so the last raised, the frontmost, is the one
// the show gave the focus to, and a raise never takes the focus.
void TStackingFollowUp::RaiseOutOfPlace(const std::vector<WindowHandle>& nowFrontFirst) {
    std::unordered_map<WindowHandle, int> placeNow;
    for (const WindowHandle handle : nowFrontFirst)
        placeNow.emplace(handle, static_cast<int>(placeNow.size()));
    std::vector<WindowHandle> meant = nowFrontFirst;
    std::sort(meant.begin(), meant.end(),
              [this](auto a, auto b) { return places_.at(a) < places_.at(b); });
    std::size_t firstInPlace = meant.size() - 1;
    while (firstInPlace > 0 &&
           placeNow.at(meant[firstInPlace - 1]) < placeNow.at(meant[firstInPlace]))
        --firstInPlace;
    for (std::size_t i = firstInPlace; i-- > 0;)
        desktop_.RaiseWindow(meant[i]);
}

} // namespace glimra
