#include "engine/win/EnginePortsWin.h"

namespace glimra {

void TWinDesktop::ShowWindow(WindowHandle handle, TShowCommand command) {
    // Hiding a hidden window changes nothing, but a command to another process's window
    // costs a round trip; the new-window watcher would pay it many times a second.
    // A top-level window is visible exactly when its own style says so: one query.
    const auto style = GetWindowLongPtrW(reinterpret_cast<HWND>(handle), GWL_STYLE);
    if (command == TShowCommand::kHide && (style & WS_VISIBLE) == 0)
        return;
    ShowWindowCommand(handle, static_cast<int>(command));
}

std::optional<TPoint> TWinDesktop::CursorPos() const {
    return glimra::CursorPos();
}

void TWinDesktop::OpenWebPage(const std::string& url) {
    glimra::OpenWebPage(url);
}

void TWinDesktop::StartProgram(const std::string& path) {
    ShellOpen(path, "");
}

} // namespace glimra
