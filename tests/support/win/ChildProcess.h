#pragma once
// Another program for tests and benchmarks to look at: started with its output on a pipe,
// waited for until it prints READY, ended with the holder. testwin.exe (or a copy under another
// name) prints "HWND 0x.. <class> <title>" for each window it made before READY.
#include <map>
#include <string>
#include <vector>
#include <windows.h>

#include "common/win/Handles.h"

namespace glimra::test {

// A program built beside the running test or benchmark, e.g. ToolPath(L"testwin.exe").
std::wstring ToolPath(const std::wstring& fileName);

class TChildProcess {
public:
    // Starts exe with args and blocks until it printed READY (or ended without it).
    TChildProcess(const std::wstring& exe, const std::vector<std::wstring>& args);
    ~TChildProcess(); // ends the process if it still runs
    TChildProcess(const TChildProcess&) = delete;
    TChildProcess& operator=(const TChildProcess&) = delete;

    bool Ready() const noexcept { return ready_; }
    const std::string& Output() const noexcept { return output_; }
    DWORD ProcessId() const noexcept { return processId_; }
    HANDLE Process() const noexcept { return process_.get(); }
    // The window the process created with this class; null when there is none.
    HWND Window(const std::string& className) const;
    // Every window it reported, in the order it made them.
    const std::vector<HWND>& Windows() const noexcept { return windowOrder_; }
    void Terminate();

private:
    void ReadUntilReady(HANDLE pipe);
    void TakeLine(const std::string& line);

    TKernelHandle process_;
    DWORD processId_ = 0;
    std::string output_;
    std::map<std::string, HWND> windows_;
    std::vector<HWND> windowOrder_;
    bool ready_ = false;
};

} // namespace glimra::test
