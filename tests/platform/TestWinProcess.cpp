#include "TestWinProcess.h"

#include <sstream>

#include "common/win/ExecutablePath.h"
#include "common/win/WideText.h"

namespace glimra::test {

namespace {

std::wstring Quoted(const std::wstring& arg) {
    return L"\"" + arg + L"\"";
}

struct TFindTraits {
    static HANDLE Invalid() noexcept { return INVALID_HANDLE_VALUE; }
    static bool IsValid(HANDLE h) noexcept { return h != INVALID_HANDLE_VALUE; }
    static void Close(HANDLE h) noexcept { FindClose(h); }
};
using TFindHandle = THandleHolder<HANDLE, TFindTraits>;

} // namespace

std::wstring TestWinPath() {
    return Utf8ToWide(ExecutableDirectory() + "\\testwin.exe");
}

TTestWinProcess::TTestWinProcess(const std::wstring& exe, const std::vector<std::wstring>& args) {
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
    CloseHandle(info.hThread);
    // Only the child may hold the write end, or the read below never sees the end of output.
    writer.reset();
    ReadUntilReady(reader.get());
}

TTestWinProcess::~TTestWinProcess() {
    Terminate();
}

void TTestWinProcess::Terminate() {
    if (!process_)
        return;
    TerminateProcess(process_.get(), 0);
    WaitForSingleObject(process_.get(), INFINITE);
    process_.reset();
}

void TTestWinProcess::ReadUntilReady(HANDLE pipe) {
    std::string pending;
    char buffer[4096];
    DWORD got = 0;
    while (!ready_ && ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0) {
        pending.append(buffer, got);
        size_t end;
        while ((end = pending.find('\n')) != std::string::npos) {
            std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            output_ += line + "\n";
            if (line == "READY") {
                ready_ = true;
                break;
            }
            std::istringstream fields(line);
            std::string tag, hwnd, className;
            if (fields >> tag >> hwnd >> className && tag == "HWND")
                windows_[className] =
                    reinterpret_cast<HWND>(static_cast<UINT_PTR>(std::stoull(hwnd, nullptr, 16)));
        }
    }
}

HWND TTestWinProcess::Window(const std::string& className) const {
    const auto found = windows_.find(className);
    return found == windows_.end() ? nullptr : found->second;
}

TTempDirectory::TTempDirectory() {
    wchar_t base[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, base);
    for (unsigned attempt = 0; attempt < 1000; ++attempt) {
        std::wstring candidate = std::wstring(base) + L"glimra-test-" +
                                 std::to_wstring(GetCurrentProcessId()) + L"-" +
                                 std::to_wstring(attempt);
        if (CreateDirectoryW(candidate.c_str(), nullptr)) {
            path_ = candidate;
            return;
        }
    }
}

TTempDirectory::~TTempDirectory() {
    if (path_.empty())
        return;
    WIN32_FIND_DATAW found{};
    TFindHandle search(FindFirstFileW((path_ + L"\\*").c_str(), &found));
    if (search) {
        do {
            const std::wstring name = found.cFileName;
            if (name != L"." && name != L"..")
                DeleteFileW((path_ + L"\\" + name).c_str());
        } while (FindNextFileW(search.get(), &found));
    }
    RemoveDirectoryW(path_.c_str());
}

} // namespace glimra::test
