#pragma once
// Commands the engine sends to the desktop. Results are not reported: a window that vanished
// or a program that did not start is simply not acted on.
#include <cstdint>
#include <optional>
#include <string>

#include "common/DesktopTypes.h"

namespace glimra {

// command is one of SW_HIDE (0), SW_SHOWNORMAL (1), SW_MINIMIZE (6).
void ShowWindowCommand(WindowHandle handle, int command);

// Pointer position in screen pixels; nothing when the system cannot tell (a locked workstation,
// a secure desktop such as a UAC prompt or a secure screen saver).
std::optional<TPoint> CursorPos();

// Opens a file, program or URL the way the shell would; empty parameters are passed as none.
void ShellOpen(const std::string& file, const std::string& parameters);

void OpenWebPage(const std::string& url);

// The process that owns the window; 0 for a window that is gone.
std::uint32_t WindowProcessId(WindowHandle handle);
// When the process was created (the system's file time); nothing when it is gone or may not
// be asked.
std::optional<std::uint64_t> ProcessStartTime(std::uint32_t processId);

} // namespace glimra
