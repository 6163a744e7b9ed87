#pragma once
// The pass that clears the screen, and the show that brings back what it took down: only those
// windows, each as it was.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "engine/DesktopPort.h"
#include "engine/EngineOptions.h"

namespace glimra {

// How a window looked at the hide, so that the show can put it back so.
struct TWindowLook {
    // Where no place in the stacking order is known (the window was taken down later, or the
    // record is older than the field): the show leaves it where the system keeps it.
    static constexpr int kUnknownRank = -1;
    // Further back than any desktop stacks its windows; a place past it counts as unknown.
    static constexpr int kMaxRank = 65535;

    TWindowLook() = default;
    TWindowLook(TWindowShowState shownAs, int rank = kUnknownRank, bool hadFocus = false)
        : state(shownAs), stackRank(rank), focused(hadFocus) {}

    TWindowShowState state = TWindowShowState::kNormal;
    int stackRank = kUnknownRank; // 0 for the frontmost window at the hide
    bool focused = false;         // it had the keyboard focus at the hide
    friend bool operator==(const TWindowLook&, const TWindowLook&) = default;
};

struct TTakenDown {
    WindowHandle handle = 0;
    TWindowLook look;
    friend bool operator==(const TTakenDown&, const TTakenDown&) = default;
};

// The stacking order and the focus, taken once as a hide begins, before its first command
// changes either; each window's state is read when it goes down.
class THideSnapshot {
public:
    explicit THideSnapshot(const TDesktopPort& desktop);
    // The window's look, with its state as read just before its hide.
    TTakenDown Take(WindowHandle handle, TWindowShowState state) const;

private:
    const TDesktopPort& desktop_;
    std::unordered_map<WindowHandle, int> ranks_;
    std::optional<WindowHandle> focused_;
};

// Takes one target down as the hiding pass does; false for a window that is left alone.
bool HideTarget(const TWindowEntry& entry, TDesktopPort& desktop);

// Takes the targets down, and of a program rule's programs every visible top-level window, and
// returns those that were on the screen: a target that its own
// program kept hidden gets its hide all the same but is not among them, since nothing of ours
// should ever bring it up.
// A target among showsOnTheirWay (the windows a show just brought back, whose programs may not
// have taken that command yet) counts as on the screen as it was, though it is not there yet:
// its hide comes after its show, and a quick second press must not lose it.
std::vector<TTakenDown> HideTargets(const TEngineOptions& options, TDesktopPort& desktop,
                                    TShellHostPort& shellHost,
                                    std::span<const TTakenDown> showsOnTheirWay = {});

// What a show gave its commands to, for the follow-up that makes its stacking order sure.
struct TShownWindows {
    std::vector<WindowHandle> all;
    // Those that had a place in the stacking order at the hide, the frontmost first, as the show
    // means to leave them: the focused one, the chat windows, then the others.
    std::vector<WindowHandle> frontFirst;
    std::optional<WindowHandle> focused; // the one the show gives the focus to
};

// Brings back the given windows (each one still there) as the hide found them: their state,
// their stacking order among themselves, the focus; messenger chat windows last, in front. With
// the taskbar choice every one comes back minimized instead, in no order to keep.
TShownWindows ShowTakenDown(const TEngineOptions& options, TDesktopPort& desktop,
                            const std::vector<TTakenDown>& windows);

} // namespace glimra
