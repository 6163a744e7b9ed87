#pragma once
// The quit request: another program (the installer before it replaces Ostrel.exe) asks a
// running Ostrel to end cleanly by posting the registered message "GlimraQuitRequest" to its
// tray host window (top-level, class "Tfrm_temp"). Ostrel then saves its options, shows what its
// hide took down, takes its tray icon away and ends with 0, asking nobody anything.
// "Ostrel.exe /quit" is the client; it never takes the single-copy lock and never kills.
#include <windows.h>

namespace glimra {

// The lock that keeps Ostrel to one copy per session; it exists while a copy runs.
inline constexpr const wchar_t* kSingleCopyMutexName = L"Ostrel";
inline constexpr const wchar_t* kTrayHostClassName = L"Tfrm_temp";

// The registered message's number in this session.
UINT QuitRequestMessage();

// Posts the request to every tray host on this desktop and waits up to 30 s for the copies to
// end: 0 once no copy runs (at once when none ran), 1 when one still runs after the wait.
int AskRunningOstrelToQuit();

} // namespace glimra
