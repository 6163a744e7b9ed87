#pragma once
// The crash reporter: an exception that no handler takes (an access violation, a stack
// overflow, a C++ exception that reaches std::terminate) leaves a minidump and one log line in
// a folder, then the process ends. Everything it needs is made ready at start, because at crash
// time the heap may be broken: the paths sit in fixed buffers, dbghelp.dll is loaded from the
// system directory, and a reserve of memory is given back to the system first. The dump is
// written by a thread that the crash starts, with a stack of its own (the crashed thread's may
// be used up).
// A crash while the trace is written ends the process at once.
#include <string>

namespace glimra {

// Runs on the writer's thread once the trace is written, just before the process ends. It may
// not allocate, throw or wait long: the heap and the program's state may be broken.
using TCrashLastWords = void (*)() noexcept;

struct TCrashReportSetup {
    std::string program; // names the dumps and the log line: "Ostrel", "Brambex" (ASCII)
    std::string folder;  // where the dumps go
    std::string logPath; // the log that gets one line per crash
    TCrashLastWords lastWords = nullptr;
};

// Installs the reporter for the whole process, once, early at start. It also deletes the
// program's dumps beyond the newest few and trims a log that crash lines grew past its limit.
// Returns false when the trace cannot be prepared (the folder's path is too long, no dbghelp):
// a crash then still runs the last words and ends the process without a dialog.
bool InstallCrashReport(const TCrashReportSetup& setup);

} // namespace glimra
