#pragma once
// The one pass that clears the screen or brings it back. It keeps no record of what it hid:
// showing is a fresh pass over the rules as they stand at that moment.
#include <functional>
#include <vector>

#include "engine/DesktopPort.h"
#include "engine/EngineOptions.h"

namespace glimra {

// Returns the windows that a hiding pass took down from the screen (none for a showing pass):
// a target that was hidden already, by its own program, gets its hide all the same but is not
// among them, since nothing of ours should ever bring it up.
std::vector<WindowHandle> HideShowTargets(bool show, const TEngineOptions& options,
                                          TDesktopPort& desktop, TShellHostPort& shellHost);

// Takes one target down as the hiding pass does; false for a window that is left alone.
bool HideTarget(const TWindowEntry& entry, TDesktopPort& desktop);

// The showing pass over only the listed windows that `among` picks: of those it shows exactly
// what a showing pass would show, in the same way and order, and leaves the program's own
// windows alone.
void ShowTargetsAmong(const TEngineOptions& options, TDesktopPort& desktop,
                      const std::function<bool(const TWindowEntry&)>& among);

} // namespace glimra
