#pragma once
// The one pass that clears the screen or brings it back. It keeps no record of what it hid:
// showing is a fresh pass over the rules as they stand at that moment.
#include <vector>

#include "engine/DesktopPort.h"
#include "engine/EngineOptions.h"

namespace glimra {

// Returns the windows that a hiding pass took down (none for a showing pass).
std::vector<WindowHandle> HideShowTargets(bool show, const TEngineOptions& options,
                                          TDesktopPort& desktop, TShellHostPort& shellHost);

} // namespace glimra
