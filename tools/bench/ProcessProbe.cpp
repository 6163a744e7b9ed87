// What another process holds, read from outside without a debugger: its GDI and USER object
// counts, its windows, and the map of its address space (modules, thread stacks, the rest), for
// the memory breakdown in tools/bench/memory_breakdown.py.
//   ProcessProbe.exe objects PID   one line: gdi-table N (by type), windows N, GetGuiResources
//   ProcessProbe.exe map PID       one line per committed region, then modules and stacks
//   ProcessProbe.exe posts GAP_MS ROUNDS HWND MSG WPARAM LPARAM [HWND MSG WPARAM LPARAM ...]
//                                  posts the messages in turn, ROUNDS times, GAP_MS after each
// Under Wine 8 GetGuiResources is a stub that answers 0; the GDI count then comes from the
// process's own GDI handle table (PEB GdiSharedHandleTable, a live entry has a non-zero type),
// and the USER count from its windows, which are the USER objects that a program makes by the
// dozen (icons and cursors also show in the GDI table there: each holds its bitmaps).
#include <windows.h>
#include <psapi.h>
#include <tlhelp32.h>
#include <winternl.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

using TNtQueryInformationProcess = NTSTATUS(NTAPI*)(HANDLE, PROCESSINFOCLASS, PVOID, ULONG, PULONG);
using TNtQueryInformationThread = NTSTATUS(NTAPI*)(HANDLE, int, PVOID, ULONG, PULONG);

struct TThreadBasic {
    NTSTATUS exitStatus;
    PVOID tebBase;
    CLIENT_ID clientId;
    KAFFINITY affinity;
    LONG priority;
    LONG basePriority;
};

constexpr size_t kPebGdiTableOffset = 0xF8; // x64 PEB.GdiSharedHandleTable
constexpr size_t kGdiEntries = 0x10000;
constexpr size_t kGdiEntryBytes = 24; // Object, Owner, Type/StockFlag, ExtType/Generation, User
constexpr size_t kGdiTypeOffset = 12;
constexpr size_t kGdiExtTypeOffset = 14;
constexpr size_t kTebDeallocationStack = 0x1478;

template <typename T> bool Read(HANDLE process, const void* at, T& value) {
    SIZE_T got = 0;
    return ReadProcessMemory(process, at, &value, sizeof value, &got) && got == sizeof value;
}

void* PebOf(HANDLE process) {
    auto query = reinterpret_cast<TNtQueryInformationProcess>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationProcess")));
    PROCESS_BASIC_INFORMATION info{};
    if (!query || query(process, ProcessBasicInformation, &info, sizeof info, nullptr) != 0)
        return nullptr;
    return info.PebBaseAddress;
}

const char* GdiTypeName(unsigned type) {
    switch (type) {
    case 0x01:
        return "dc";
    case 0x04:
        return "region";
    case 0x05:
        return "bitmap";
    case 0x08:
        return "palette";
    case 0x0a:
        return "font";
    case 0x10:
        return "brush";
    case 0x30:
        return "pen";
    case 0x50:
        return "extpen";
    case 0x21:
        return "metadc";
    case 0x41:
        return "memdc";
    default:
        return nullptr;
    }
}

// Live entries of the GDI handle table, by type; -1 when the table cannot be read.
long GdiTableCount(HANDLE process, std::map<std::string, long>& byType) {
    char* peb = static_cast<char*>(PebOf(process));
    void* table = nullptr;
    if (!peb || !Read(process, peb + kPebGdiTableOffset, table) || !table)
        return -1;
    // Entries are handed out from the front; reading stops at the first page never used, since
    // a page of another process that is read becomes resident there.
    std::vector<unsigned char> entries;
    constexpr size_t kChunk = 4096 * 3; // a whole number of entries and of pages
    SIZE_T got = 0;
    for (size_t at = 0; at < kGdiEntries * kGdiEntryBytes; at += kChunk) {
        std::vector<unsigned char> chunk(kChunk);
        SIZE_T n = 0;
        if (!ReadProcessMemory(process, static_cast<char*>(table) + at, chunk.data(), kChunk, &n))
            break;
        entries.insert(entries.end(), chunk.begin(), chunk.begin() + static_cast<long>(n));
        got += n;
        bool unused = true;
        for (unsigned char b : chunk)
            unused = unused && b == 0;
        if (unused)
            break;
    }
    long live = 0;
    for (size_t i = 0; i + 1 <= got / kGdiEntryBytes; ++i) {
        if (entries[i * kGdiEntryBytes + kGdiTypeOffset] == 0)
            continue;
        const unsigned type = entries[i * kGdiEntryBytes + kGdiExtTypeOffset] & 0x7f;
        ++live;
        const char* name = GdiTypeName(type);
        ++byType[name ? name : "type" + std::to_string(type)];
    }
    return live;
}

struct TWindowCount {
    DWORD pid;
    long windows = 0;
    std::map<std::wstring, long> byClass;
};

void CountWindow(HWND window, TWindowCount& count) {
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    if (pid != count.pid)
        return;
    ++count.windows;
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    ++count.byClass[name];
}

BOOL CALLBACK OnChild(HWND window, LPARAM param) {
    CountWindow(window, *reinterpret_cast<TWindowCount*>(param));
    return TRUE;
}

BOOL CALLBACK OnTopLevel(HWND window, LPARAM param) {
    auto& count = *reinterpret_cast<TWindowCount*>(param);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    CountWindow(window, count);
    // Children of another process's window can belong to this one only through SetParent.
    EnumChildWindows(window, &OnChild, param);
    return TRUE;
}

std::string Narrow(const std::wstring& text) {
    std::string out(text.size() * 3 + 1, '\0');
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, out.data(),
                                      static_cast<int>(out.size()), nullptr, nullptr);
    out.resize(n > 0 ? static_cast<size_t>(n - 1) : 0);
    return out;
}

int Objects(DWORD pid) {
    HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid);
    if (!process)
        return 2;
    std::map<std::string, long> byType;
    const long gdi = GdiTableCount(process, byType);
    TWindowCount windows{pid, 0, {}};
    EnumWindows(&OnTopLevel, reinterpret_cast<LPARAM>(&windows));
    SetLastError(0);
    const DWORD guiGdi = GetGuiResources(process, GR_GDIOBJECTS);
    const DWORD guiUser = GetGuiResources(process, GR_USEROBJECTS);
    const DWORD guiError = GetLastError();
    std::printf("gdi-table %ld", gdi);
    for (const auto& [name, n] : byType)
        std::printf(" %s:%ld", name.c_str(), n);
    std::printf(" | windows %ld", windows.windows);
    for (const auto& [name, n] : windows.byClass)
        std::printf(" %s:%ld", Narrow(name).c_str(), n);
    std::printf(" | GetGuiResources gdi %lu user %lu error %lu\n", guiGdi, guiUser, guiError);
    CloseHandle(process);
    return 0;
}

int Map(DWORD pid) {
    HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid);
    if (!process)
        return 2;
    // Committed regions: base size type protect allocation-base.
    MEMORY_BASIC_INFORMATION info{};
    for (char* at = nullptr; VirtualQueryEx(process, at, &info, sizeof info) == sizeof info;) {
        if (info.State == MEM_COMMIT)
            std::printf("region %p %zx %s %lx %p\n", info.BaseAddress, info.RegionSize,
                        info.Type == MEM_IMAGE    ? "image"
                        : info.Type == MEM_MAPPED ? "mapped"
                                                  : "private",
                        info.Protect, info.AllocationBase);
        char* next = static_cast<char*>(info.BaseAddress) + info.RegionSize;
        if (next <= at)
            break;
        at = next;
    }
    HMODULE modules[512];
    DWORD bytes = 0;
    if (EnumProcessModules(process, modules, sizeof modules, &bytes)) {
        for (DWORD i = 0; i < bytes / sizeof(HMODULE) && i < 512; ++i) {
            MODULEINFO mi{};
            wchar_t name[MAX_PATH] = {};
            GetModuleInformation(process, modules[i], &mi, sizeof mi);
            GetModuleBaseNameW(process, modules[i], name, MAX_PATH);
            std::printf("module %p %lx %s\n", mi.lpBaseOfDll, mi.SizeOfImage, Narrow(name).c_str());
        }
    }
    auto queryThread = reinterpret_cast<TNtQueryInformationThread>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationThread")));
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL ok = Thread32First(snapshot, &entry); ok; ok = Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID != pid)
            continue;
        HANDLE thread = OpenThread(THREAD_QUERY_INFORMATION, FALSE, entry.th32ThreadID);
        TThreadBasic basic{};
        if (thread && queryThread && queryThread(thread, 0, &basic, sizeof basic, nullptr) == 0) {
            char* teb = static_cast<char*>(basic.tebBase);
            NT_TIB tib{};
            void* deallocation = nullptr;
            Read(process, teb, tib);
            Read(process, teb + kTebDeallocationStack, deallocation);
            void* start = nullptr;
            queryThread(thread, 9 /* ThreadQuerySetWin32StartAddress */, &start, sizeof start,
                        nullptr);
            std::printf("stack %lu %p %p %p teb %p start %p\n", entry.th32ThreadID, deallocation,
                        tib.StackLimit, tib.StackBase, static_cast<void*>(teb), start);
        }
        if (thread)
            CloseHandle(thread);
    }
    CloseHandle(snapshot);
    char* peb = static_cast<char*>(PebOf(process));
    void* table = nullptr;
    void* heap = nullptr;
    if (peb && Read(process, peb + kPebGdiTableOffset, table))
        std::printf("gdi-table %p %zx\n", table, kGdiEntries * kGdiEntryBytes);
    if (peb && Read(process, peb + 0x30, heap))
        std::printf("process-heap %p\n", heap);
    CloseHandle(process);
    return 0;
}

int Posts(int argc, wchar_t** argv) {
    const DWORD gap = static_cast<DWORD>(std::wcstoul(argv[2], nullptr, 0));
    const long rounds = std::wcstol(argv[3], nullptr, 0);
    for (long round = 0; round < rounds; ++round) {
        for (int i = 4; i + 3 < argc; i += 4) {
            auto window = reinterpret_cast<HWND>(std::wcstoull(argv[i], nullptr, 0));
            PostMessageW(window, static_cast<UINT>(std::wcstoul(argv[i + 1], nullptr, 0)),
                         std::wcstoull(argv[i + 2], nullptr, 0),
                         static_cast<LPARAM>(std::wcstoll(argv[i + 3], nullptr, 0)));
            Sleep(gap);
        }
    }
    return 0;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc >= 8 && std::wstring(argv[1]) == L"posts")
        return Posts(argc, argv);
    if (argc != 3)
        return 1;
    const std::wstring verb = argv[1];
    const DWORD pid = static_cast<DWORD>(std::wcstoul(argv[2], nullptr, 0));
    if (verb == L"objects")
        return Objects(pid);
    if (verb == L"map")
        return Map(pid);
    return 1;
}
