#pragma once
// The updater's process-wide policies, switched on when its download run begins, and its log.
#include <string>
#include <string_view>

namespace glimra {

// Brambex.log, a bounded log beside Ostrel's: every refusal of an update and every error the
// policy below dropped. Until set, beside the executable.
void SetUpdaterLogPath(const std::string& path);
// One line in it, from any thread. Throws TFileError when it cannot be written.
void NoteInUpdaterLog(std::string_view where, std::string_view message);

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
