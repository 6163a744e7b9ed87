#include "support/win/ChildProcess.h"

#include <sstream>

#include "common/win/ExecutablePath.h"
#include "common/win/WideText.h"

namespace glimra::test {

namespace {
std::wstring Quoted(const std::wstring& arg) {
    return L"\"" + arg + L"\"";
}
} // namespace

std::wstring ToolPath(const std::wstring& fileName) {
    return Utf8ToWide(ExecutableDirectory()) + L"\\" + fileName;
}

TChildProcess::TChildProcess(const std::wstring& exe, const std::vector<std::wstring>& args) {
    SECURITY_ATTRIBUTES inherit{};
    inherit.nLength = sizeof(inherit);
    inherit.bInheritHandle = TRUE;
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0))
        return;
    TKernelHandle reader(readEnd);
    TKernelHandle writer(writeEnd);
    SetHandleInformation(reader.get(), HANDLE_FLAG_INHERIT, 0);

    std::wstring commandLine = Quoted(exe);
    for (const std::wstring& arg : args)
        commandLine += L" " + Quoted(arg);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writer.get();
    startup.hStdError = writer.get();
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                        nullptr, &startup, &info))
        return;
    process_.reset(info.hProcess);
    processId_ = info.dwProcessId;
    CloseHandle(info.hThread);
    // Only the child may hold the write end, or the read below never sees the end of output.
    writer.reset();
    ReadUntilReady(reader.get());
}

TChildProcess::~TChildProcess() {
    Terminate();
}

void TChildProcess::Terminate() {
    if (!process_)
        return;
    TerminateProcess(process_.get(), 0);
    WaitForSingleObject(process_.get(), INFINITE);
    process_.reset();
}

void TChildProcess::ReadUntilReady(HANDLE pipe) {
    std::string pending;
    char buffer[4096];
    DWORD got = 0;
    while (!ready_ && ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0) {
        pending.append(buffer, got);
        size_t end;
        while (!ready_ && (end = pending.find('\n')) != std::string::npos) {
            std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            TakeLine(line);
        }
    }
}

void TChildProcess::TakeLine(const std::string& line) {
    output_ += line + "\n";
    if (line == "READY") {
        ready_ = true;
        return;
    }
    std::istringstream fields(line);
    std::string tag, hwnd, className;
    if (fields >> tag >> hwnd >> className && tag == "HWND") {
        HWND window = reinterpret_cast<HWND>(static_cast<UINT_PTR>(std::stoull(hwnd, nullptr, 16)));
        windows_[className] = window;
        windowOrder_.push_back(window);
    }
}

HWND TChildProcess::Window(const std::string& className) const {
    const auto found = windows_.find(className);
    return found == windows_.end() ? nullptr : found->second;
}

} // namespace glimra::test
