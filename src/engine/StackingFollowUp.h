#pragma once
// After a show, makes sure of the stacking order it meant to leave. The programs take the show's
// raises in their own time, so a slow one may put its window in front after the others; a few
// quick looks at the order find it, and raises queued like the show's own put it right. Nothing
// here waits on another program.
#include <optional>
#include <unordered_map>
#include <vector>

#include "engine/DesktopPort.h"
#include "engine/HideShow.h"

namespace glimra {

class TStackingFollowUp {
public:
    TStackingFollowUp(TDesktopPort& desktop, TTimerSwitch& timer);
    TStackingFollowUp(const TStackingFollowUp&) = delete;
    TStackingFollowUp& operator=(const TStackingFollowUp&) = delete;

    // Follows the show that has just given its commands; the focus as it is now counts as the
    // user's.
    void Start(const TShownWindows& shown);
    // The next hide, or the end of the program: no more looks, no more raises.
    void Stop();
    bool Running() const noexcept { return running_; }
    // One look (the timer's): ends the follow-up when the order is right with every window back,
    // when the user has put the focus elsewhere, or after the last look it may take; otherwise,
    // where the order is wrong, queues the raises that put it right.
    void Tick();

    // The pace of the looks: often enough that a window a slow program put out of place is back
    // in its place before the user has taken in the screen.
    static constexpr unsigned kLookPeriodMs = 100;
    // The looks after a show, at most; each is one walk over the top-level windows and one
    // style read of each window followed. Enough for programs that take their commands a second
    // or two late; a program slower than that keeps the place it takes.
    static constexpr int kMaxLooks = 20;

private:
    // The windows followed that are on the screen, in the order the system stacks them now.
    std::vector<WindowHandle> FollowedOnScreen(bool& allOnScreen) const;
    bool FocusTakenElsewhere();
    void RaiseOutOfPlace(const std::vector<WindowHandle>& nowFrontFirst);

    TDesktopPort& desktop_;
    TTimerSwitch& timer_;
    bool running_ = false;
    int looks_ = 0;
    // Each followed window's place in the order to keep, 0 for the frontmost.
    std::unordered_map<WindowHandle, int> places_;
    // The focus as the show found it, until the window the show gives it to has it.
    std::optional<WindowHandle> focusAtShow_;
    std::optional<WindowHandle> focusGiven_;
};

} // namespace glimra
