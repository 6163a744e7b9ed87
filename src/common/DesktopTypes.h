#pragma once
// The desktop as the logic and the Win32 layer both see it: a top-level window as the window
// list delivers it, and a screen position. No Win32 type appears here.
#include <cstdint>
#include <string>

namespace glimra {

// Opaque to the logic; the HWND's value on Windows.
using WindowHandle = std::uintptr_t;

// One top-level window. Texts are UTF-8.
struct TWindowEntry {
    WindowHandle handle = 0;
    std::string className;
    std::string exeName; // file name with extension, no directory; empty when not found
    std::string title;
};

struct TPoint {
    int x = 0;
    int y = 0;
    friend bool operator==(const TPoint&, const TPoint&) = default;
};

} // namespace glimra
