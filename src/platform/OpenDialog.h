#pragma once
// The system's open-file dialog as one object that keeps its settings between showings: one
// dialog can serve several buttons, and what one of them set stays for the next.
#include <optional>
#include <string>
#include <windows.h>

namespace glimra {

class TOpenDialog {
public:
    std::string InitialDir;
    std::string Title; // empty: the system's own title
    std::string FilterDescription;
    std::string FilterPattern;

    // The full path the user confirmed; nothing when the user cancelled.
    std::optional<std::string> Execute(HWND owner) const;
};

} // namespace glimra
