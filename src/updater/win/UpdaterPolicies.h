#pragma once
// The updater's process-wide policies, switched on when its download run begins.
namespace glimra {

// An error that escapes an event handler starts Ostrel (once per error) and is otherwise
// dropped: whatever went wrong in the updater, the user keeps the program. The error is noted
// in the updater's log.
void UseUpdaterErrorPolicy();

// Keeps the system from replacing the download window with its "not responding" ghost while a
// download blocks the thread between progress reports.
void DisableGhosting();

// Restricts the DLL search to the system directory, so that no DLL planted in the download or
// current directory is loaded in place of a system one.
void RestrictDllSearch();

} // namespace glimra
