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

std::optional<TProcessIdentity> TWinDesktop::WindowProcess(WindowHandle handle) const {
    const std::uint32_t processId = WindowProcessId(handle);
    if (processId == 0)
        return std::nullopt;
    const std::optional<std::uint64_t> started = ProcessStartTime(processId);
    if (!started)
        return std::nullopt;
    return TProcessIdentity{processId, *started};
}

void TWinDesktop::OpenWebPage(const std::string& url) {
    glimra::OpenWebPage(url);
}

void TWinDesktop::StartProgram(const std::string& path) {
    ShellOpen(path, "");
}

} // namespace glimra
