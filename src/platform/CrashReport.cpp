#include "platform/CrashReport.h"

#include <windows.h>
#include <dbghelp.h>

#include <cstdlib>
#include <exception>

#include "common/BoundedLog.h"
#include "common/CrashTrace.h"
#include "common/win/WideText.h"

namespace glimra {

namespace {

using TMiniDumpWriteDump = BOOL(WINAPI*)(HANDLE, DWORD, HANDLE, MINIDUMP_TYPE,
                                         PMINIDUMP_EXCEPTION_INFORMATION,
                                         PMINIDUMP_USER_STREAM_INFORMATION,
                                         PMINIDUMP_CALLBACK_INFORMATION);

constexpr std::size_t kPathChars = 1024;
constexpr std::size_t kNameChars = 128;
// Given back at crash time, for a crash that came from memory running out.
constexpr SIZE_T kReserveBytes = 1024 * 1024;
// Against a writer that hangs: the process ends anyway.
constexpr DWORD kTraceWaitMs = 60000;
constexpr DWORD kWriterStackBytes = 256 * 1024;
// The threads with their stacks and what the stacks point at, the modules (unloaded ones too)
// and the exception: enough to see where and why, small enough to send (no heap).
constexpr auto kRichDump = static_cast<MINIDUMP_TYPE>(MiniDumpNormal | MiniDumpWithThreadInfo |
                                                      MiniDumpWithUnloadedModules |
                                                      MiniDumpWithIndirectlyReferencedMemory);

// Everything the crash needs, in fixed storage made ready at start.
struct TReporter {
    char program[32] = {};
    std::size_t folderLength =
        0; // of the folder at the start of dumpPath, final backslash included
    wchar_t logPath[kPathChars] = {};
    TMiniDumpWriteDump writeDump = nullptr;
    BOOL(WINAPI* symInitialize)(HANDLE, PCWSTR, BOOL) = nullptr;
    TCrashLastWords lastWords = nullptr;
    DWORD writerThread = 0;
    void* reserve = nullptr;
    volatile LONG entered = 0;
    volatile LONG lineTaken = 0; // the log line is written once, by the writer or on its time-out
    EXCEPTION_POINTERS* pointers = nullptr;
    DWORD crashedThread = 0;
    // Filled at crash time.
    char dumpName[kNameChars] = {};
    wchar_t dumpPath[kPathChars + kNameChars] = {}; // the folder, made ready at start
    char line[512] = {};
    wchar_t modulePath[kPathChars] = {};
    char moduleName[64] = {};
};

TReporter g_reporter;

TCrashTime Now() noexcept {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    return {now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond};
}

bool WriteDump(const char* name) noexcept {
    TReporter& r = g_reporter;
    if (!r.writeDump || r.folderLength == 0)
        return false;
    std::size_t at = r.folderLength;
    for (const char* c = name; *c && at + 1 < std::size(r.dumpPath); ++c)
        r.dumpPath[at++] = static_cast<wchar_t>(static_cast<unsigned char>(*c));
    r.dumpPath[at] = L'\0';
    HANDLE file = CreateFileW(r.dumpPath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    MINIDUMP_EXCEPTION_INFORMATION exception{r.crashedThread, r.pointers, FALSE};
    MINIDUMP_EXCEPTION_INFORMATION* given = r.pointers ? &exception : nullptr;
    const DWORD process = GetCurrentProcessId();
    BOOL written =
        r.writeDump(GetCurrentProcess(), process, file, kRichDump, given, nullptr, nullptr);
    if (!written) {
        // An older dbghelp that knows only the plain kinds.
        SetFilePointer(file, 0, nullptr, FILE_BEGIN);
        SetEndOfFile(file);
        written = r.writeDump(GetCurrentProcess(), process, file, MiniDumpNormal, given, nullptr,
                              nullptr);
    }
    CloseHandle(file);
    if (!written)
        DeleteFileW(r.dumpPath);
    return written != FALSE;
}

void AppendLogLine(std::size_t length) noexcept {
    HANDLE file = CreateFileW(g_reporter.logPath, FILE_APPEND_DATA,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    WriteFile(file, g_reporter.line, static_cast<DWORD>(length), &written, nullptr);
    CloseHandle(file);
}

// The module that holds the address and the offset into it, found without the heap: the loader
// is asked by address, and the module's name lands in a fixed buffer (ASCII kept, the rest '?').
TCrashPlace PlaceOf(const void* address) noexcept {
    TReporter& r = g_reporter;
    TCrashPlace place{reinterpret_cast<std::uint64_t>(address), {}, 0};
    HMODULE module = nullptr;
    if (!address || !GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                            GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                        static_cast<LPCWSTR>(address), &module))
        return place;
    const DWORD length = GetModuleFileNameW(module, r.modulePath, kPathChars);
    if (length == 0 || length >= kPathChars)
        return place;
    DWORD start = length;
    while (start > 0 && r.modulePath[start - 1] != L'\\' && r.modulePath[start - 1] != L'/')
        --start;
    std::size_t at = 0;
    for (DWORD i = start; i < length && at + 1 < std::size(r.moduleName); ++i)
        r.moduleName[at++] = r.modulePath[i] < 0x80 ? static_cast<char>(r.modulePath[i]) : '?';
    r.moduleName[at] = '\0';
    place.module = std::string_view(r.moduleName, at);
    place.offset = place.address - reinterpret_cast<std::uint64_t>(module);
    return place;
}

// Once per crash, whoever comes first: the writer with its dump's name, or the crashed thread
// when the writer did not finish in time.
void WriteLogLine(const char* dumpName) noexcept {
    TReporter& r = g_reporter;
    if (r.logPath[0] == L'\0' || InterlockedExchange(&r.lineTaken, 1) != 0)
        return;
    const EXCEPTION_RECORD* record = r.pointers ? r.pointers->ExceptionRecord : nullptr;
    const std::uint32_t code = record ? record->ExceptionCode : 0;
    const void* address = record ? record->ExceptionAddress : nullptr;
    const std::size_t length = FormatCrashLogLine(r.line, sizeof r.line, r.program, Now(), code,
                                                  PlaceOf(address), dumpName);
    if (length > 0)
        AppendLogLine(length);
}

// The last words first: what the user sees matters more than the dump, which may take long.
void WriteTrace() noexcept {
    TReporter& r = g_reporter;
    if (r.lastWords)
        r.lastWords();
    const bool dumped = FormatCrashDumpName(r.dumpName, sizeof r.dumpName, r.program, Now(),
                                            GetCurrentProcessId()) > 0 &&
                        WriteDump(r.dumpName);
    WriteLogLine(dumped ? r.dumpName : "");
}

// dbghelp is made ready for this process before the dump: a dbghelp that meets the process only
// in the dump call (Wine's) reads every module's symbols there, which takes half a minute under
// Wine; made ready first, the dump takes a few seconds.
void WriteTraceWithDbghelpReady() noexcept {
    if (g_reporter.symInitialize)
        g_reporter.symInitialize(GetCurrentProcess(), nullptr, FALSE);
    WriteTrace();
}

DWORD WINAPI WriterThread(void*) {
    WriteTraceWithDbghelpReady();
    return 0;
}

// The writer is started by the crash, not kept waiting from the start: a thread costs a resident
// program memory all day (under Wine most of a megabyte) for a moment that may never come. It
// starts suspended so that its id is known before it runs, for a crash inside the writer.
HANDLE StartWriterThread() noexcept {
    TReporter& r = g_reporter;
    HANDLE thread = CreateThread(nullptr, kWriterStackBytes, &WriterThread, nullptr,
                                 CREATE_SUSPENDED | STACK_SIZE_PARAM_IS_A_RESERVATION,
                                 &r.writerThread);
    if (!thread) {
        r.writerThread = 0;
        return nullptr;
    }
    ResumeThread(thread);
    return thread;
}

LONG WINAPI OnUnhandledException(EXCEPTION_POINTERS* pointers) {
    TReporter& r = g_reporter;
    const DWORD self = GetCurrentThreadId();
    const UINT code = pointers && pointers->ExceptionRecord
                          ? static_cast<UINT>(pointers->ExceptionRecord->ExceptionCode)
                          : 1u;
    if (InterlockedCompareExchange(&r.entered, 1, 0) != 0) {
        // A crash while the trace is written: where the first crash is handled nothing more can
        // be done; any other thread waits for the first to end the process.
        if (self == r.crashedThread || self == r.writerThread || r.crashedThread == 0)
            TerminateProcess(GetCurrentProcess(), code);
        Sleep(INFINITE);
    }
    r.crashedThread = self;
    r.pointers = pointers;
    if (r.reserve) {
        VirtualFree(r.reserve, 0, MEM_RELEASE);
        r.reserve = nullptr;
    }
    // The writer has a stack of its own: the crashed thread's may be used up. Without one (no
    // thread could be started) the crashed thread writes what it can.
    if (HANDLE writer = StartWriterThread()) {
        if (WaitForSingleObject(writer, kTraceWaitMs) != WAIT_OBJECT_0)
            WriteLogLine("");
    } else {
        WriteTraceWithDbghelpReady();
    }
    TerminateProcess(GetCurrentProcess(), code);
    return EXCEPTION_EXECUTE_HANDLER;
}

// A C++ exception that no handler took becomes a crash like any other, with its own code.
[[noreturn]] void OnTerminate() noexcept {
    RaiseException(kUncaughtCppExceptionCode, EXCEPTION_NONCONTINUABLE, 0, nullptr);
    std::abort();
}

TMiniDumpWriteDump LoadMiniDumpWriter() {
    wchar_t system[MAX_PATH] = {};
    const UINT length = GetSystemDirectoryW(system, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return nullptr;
    const std::wstring path = std::wstring(system, length) + L"\\dbghelp.dll";
    HMODULE dbghelp = LoadLibraryW(path.c_str()); // held for the life of the process
    if (!dbghelp)
        return nullptr;
    // A dump needs no symbols.
    using TSymSetOptions = DWORD(WINAPI*)(DWORD);
    if (auto setOptions = reinterpret_cast<TSymSetOptions>(
            reinterpret_cast<void*>(GetProcAddress(dbghelp, "SymSetOptions"))))
        setOptions(SYMOPT_DEFERRED_LOADS | SYMOPT_NO_PROMPTS | SYMOPT_FAIL_CRITICAL_ERRORS);
    using TSymInitialize = BOOL(WINAPI*)(HANDLE, PCWSTR, BOOL);
    g_reporter.symInitialize = reinterpret_cast<TSymInitialize>(
        reinterpret_cast<void*>(GetProcAddress(dbghelp, "SymInitializeW")));
    return reinterpret_cast<TMiniDumpWriteDump>(
        reinterpret_cast<void*>(GetProcAddress(dbghelp, "MiniDumpWriteDump")));
}

// The old dumps and a log grown by crash lines are dealt with while all is well.
void TidyUp(const TCrashReportSetup& setup) noexcept {
    try {
        PruneCrashDumps(setup.folder, setup.program, kCrashDumpsKept - 1);
        TrimBoundedLog(setup.logPath);
    } catch (...) {
        // Left for the next start.
    }
}

} // namespace

bool InstallCrashReport(const TCrashReportSetup& setup) {
    TReporter& r = g_reporter;
    r.lastWords = setup.lastWords;
    SetUnhandledExceptionFilter(&OnUnhandledException);
    std::set_terminate(&OnTerminate);
    // The stack overflow's own handling needs room on the thread that overflowed.
    ULONG guarantee = 64 * 1024;
    SetThreadStackGuarantee(&guarantee);

    if (setup.program.empty() || setup.program.size() >= std::size(r.program))
        return false;
    setup.program.copy(r.program, setup.program.size());
    r.program[setup.program.size()] = '\0';
    std::wstring folder = Utf8ToWide(setup.folder);
    if (!folder.empty() && folder.back() != L'\\')
        folder += L'\\';
    if (folder.size() + kNameChars > kPathChars ||
        !CopyWideToFixed(r.dumpPath, std::size(r.dumpPath), folder) ||
        !CopyWideToFixed(r.logPath, kPathChars, Utf8ToWide(setup.logPath)))
        return false;
    r.folderLength = folder.size();
    TidyUp(setup);
    r.writeDump = LoadMiniDumpWriter();
    r.reserve = VirtualAlloc(nullptr, kReserveBytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    return r.writeDump != nullptr;
}

} // namespace glimra
