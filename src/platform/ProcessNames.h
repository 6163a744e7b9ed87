#pragma once
// Executable names of running processes by process id, kept between window lists: finding a
// name costs a process query (or, failing that, a snapshot of every process, the slowest step
// of a list under Wine), and a process keeps its name for life.
//
// A process id names another process as soon as its process is gone, so every name is kept
// with an open handle to its process: while that handle is open the id cannot be given again.
#include <map>
#include <optional>
#include <string>
#include <vector>
#include <windows.h>

#include "common/win/Handles.h"

namespace glimra {

class TProcessNames {
public:
    // The executable's file name with extension, no directory; empty when the system does not
    // tell.
    std::string ExeName(DWORD processId);
    // Closes the handles of every process but these, so a process that ended is let go.
    void KeepOnly(const std::vector<DWORD>& processIds);

private:
    struct TKnownProcess {
        TKernelHandle process;
        std::string exeName;
    };
    std::string FromSnapshot(DWORD processId);

    std::map<DWORD, TKnownProcess> known_;
    // For the processes that cannot be opened; taken at most once between two KeepOnly calls.
    std::optional<std::map<DWORD, std::string>> snapshot_;
};

} // namespace glimra
