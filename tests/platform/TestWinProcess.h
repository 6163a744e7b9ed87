#pragma once
// Runs testwin.exe (or a copy of it) as another process whose windows the tests inspect.
#include <map>
#include <string>
#include <vector>
#include <windows.h>

#include "platform/Handles.h"

namespace glimra::test {

// testwin.exe is built next to the test binary.
std::wstring TestWinPath();

class TTestWinProcess {
public:
    // Starts exe with args and blocks until it printed READY (or ended without it).
    TTestWinProcess(const std::wstring& exe, const std::vector<std::wstring>& args);
    ~TTestWinProcess(); // ends the process if it still runs
    TTestWinProcess(const TTestWinProcess&) = delete;
    TTestWinProcess& operator=(const TTestWinProcess&) = delete;

    bool Ready() const noexcept { return ready_; }
    const std::string& Output() const noexcept { return output_; }
    // The window the process created with this class; null when there is none.
    HWND Window(const std::string& className) const;
    void Terminate();

private:
    void ReadUntilReady(HANDLE pipe);

    TKernelHandle process_;
    std::string output_;
    std::map<std::string, HWND> windows_;
    bool ready_ = false;
};

// A private temporary folder, removed with everything in it.
class TTempDirectory {
public:
    TTempDirectory();
    ~TTempDirectory();
    TTempDirectory(const TTempDirectory&) = delete;
    TTempDirectory& operator=(const TTempDirectory&) = delete;
    const std::wstring& Path() const noexcept { return path_; }

private:
    std::wstring path_;
};

} // namespace glimra::test
