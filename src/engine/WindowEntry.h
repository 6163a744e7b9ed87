#pragma once
// One top-level window as the window list delivers it. Texts are UTF-8; the handle is opaque
// to the logic (it is the HWND's value on Windows).
#include <cstdint>
#include <string>

namespace glimra {

using WindowHandle = std::uintptr_t;

struct TWindowEntry {
    WindowHandle handle = 0;
    std::string className;
    std::string exeName; // file name with extension, no directory; empty when not found
    std::string title;
};

} // namespace glimra
