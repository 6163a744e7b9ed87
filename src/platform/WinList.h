#pragma once
// The list of other programs' top-level windows the engine may act on: the windows a user
// would find on the taskbar, including hidden ones.
#include <cstdint>
#include <optional>
#include <vector>
#include <windows.h>

#include "common/DesktopTypes.h"

namespace glimra {

// Whether a window with these style bits would get a taskbar button of its own. A popup only
// counts when it looks like an application window (system menu, minimise box, not disabled).
bool PassesTaskbarTest(std::uint32_t style) noexcept;

// Cheap fingerprint of a set of windows; the list is rebuilt only when it changes.
std::uint32_t HandleSum(const std::vector<WindowHandle>& handles) noexcept;

class TWinList {
public:
    // How executable names are found. One snapshot per rebuild is the product's way; the
    // snapshot per window exists only so the benchmark can show what the first one saves.
    enum class TExeLookup { kOneSnapshot, kSnapshotPerWindow };
    explicit TWinList(TExeLookup lookup = TExeLookup::kOneSnapshot) noexcept : lookup_(lookup) {}

    // Collects no more windows than this in one pass.
    static constexpr int MaxWindows = 256;

    void Refresh();
    int Count() const noexcept { return static_cast<int>(entries_.size()); }
    const TWindowEntry& Entry(int index) const { return entries_.at(static_cast<size_t>(index)); }

private:
    void Rebuild(const std::vector<WindowHandle>& handles);

    std::vector<TWindowEntry> entries_;
    std::optional<std::uint32_t> lastSum_;
    // Every window of the desktop at the last refresh, in order: when nothing came, went or
    // moved in the Z order, the listing rule need not ask the system about each window again.
    std::vector<HWND> lastDesktop_;
    TExeLookup lookup_;
};

} // namespace glimra
