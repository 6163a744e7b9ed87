#pragma once
// Commands the engine sends to the desktop. Results are not reported: a window that vanished
// or a program that did not start is simply not acted on. A command to another program's
// window is queued to that window's thread and runs when the thread next takes its messages:
// it never waits, so a program that has stopped answering holds nothing up, and commands to
// one thread run in the order they were given.
#include <cstdint>
#include <optional>
#include <string>

#include "common/DesktopTypes.h"

namespace glimra {

// command is one of the system's SW_ values.
void ShowWindowCommand(WindowHandle handle, int command);

// Puts the window on top of the others without activating it.
void RaiseWindow(WindowHandle handle);
// Makes the window the foreground window, where the system lets this program do so (it does
// while a hotkey of ours is being handled).
void ActivateWindow(WindowHandle handle);
// How a window is on the screen, from one read of its style bits (no message): kOffScreen for one
// that is hidden or gone. A minimized window is minimized whatever it would be restored to.
enum class TWindowSizing { kOffScreen, kNormal, kMaximized, kMinimized };
TWindowSizing WindowSizing(WindowHandle handle);
// The window with the keyboard focus; 0 when none has.
WindowHandle ForegroundWindowHandle();

// A window's visibility from its style bits alone (no message): for a top-level window this is
// exactly whether it is shown.
enum class TWindowVisibility { kGone, kHidden, kVisible };
TWindowVisibility WindowVisibility(WindowHandle handle);

// Whether the window is a top-level window of the desktop (not a child, not message-only).
bool IsTopLevelWindow(WindowHandle handle);

// Pointer position in screen pixels; nothing when the system cannot tell (a locked workstation,
// a secure desktop such as a UAC prompt or a secure screen saver).
std::optional<TPoint> CursorPos();

// Opens a file, program or URL the way the shell would; empty parameters are passed as none.
void ShellOpen(const std::string& file, const std::string& parameters);

// Opens a web page in Internet Explorer, or in the default browser where that cannot be started.
// Text that is no web address (see WebAddressToOpen) is not opened at all.
void OpenWebPage(const std::string& url);
// Opens a web page with the shell's handler for its address: the user's default browser. Text
// that is no web address is not opened at all.
void OpenWebPageInDefaultBrowser(const std::string& url);

// The process that owns the window; 0 for a window that is gone.
std::uint32_t WindowProcessId(WindowHandle handle);
// When the process was created (the system's file time); nothing when it is gone or may not
// be asked.
std::optional<std::uint64_t> ProcessStartTime(std::uint32_t processId);

} // namespace glimra
