// wprobe: looks at and pokes top-level windows from outside, for the end-to-end tests.
//   wprobe children HWND         one line per descendant control (see ListChildren)
//   wprobe set-text HWND TEXT    sets a window's or control's text
//   wprobe list                  one line per top-level window:
//                                <hwnd>\t<visible 0/1>\t<iconic 0/1>\t<class>\t<title>\t<pid>
//   wprobe find CLASS [TITLE]    hwnds of the top-level windows matching exactly, one per line
//   wprobe post-close HWND       posts WM_CLOSE
//   wprobe show HWND CMD         ShowWindow with CMD = a number or hide|show|showna|minimize|
//                                restore|maximize|normal
//   wprobe query-end-session HWND  sends the log-off query and prints the answer
//   wprobe post HWND MSG WPARAM LPARAM  posts a message (numbers decimal or 0x-prefixed hex)
//   wprobe message-number NAME   the number of the registered window message NAME, in decimal
//   wprobe dialog TITLE          the text of the message box with that caption
//   wprobe answer TITLE ID       presses the message box's button ID (1 OK, 2 Cancel, 6 Yes, 7 No)
//   wprobe volume                the master volume 0..100 and the backend that reached it
//   wprobe set-volume N          sets the master volume
//   wprobe rect HWND             the window's screen rectangle: <left> <top> <right> <bottom>
//   wprobe text HWND             the text a window gives when asked (WM_GETTEXT), e.g. what a
//                                tooltip or balloon of another program shows, or an edit holds
//   wprobe tray-icon HWND ID     exit 0 when the shell holds the tray icon ID of window HWND
//   wprobe tray-icon-remove HWND ID  takes that icon out of the tray, as a shell that lost it
//   wprobe broadcast-taskbar-created  what a restarted Explorer posts to every top-level window
//   wprobe foreground            the window that has the focus (the foreground window), or 0x0
//   wprobe activate HWND         makes the window the foreground window, as a click on it would
//   wprobe hotkey-held VK [MODS]  exit 0 when some program holds the system hotkey (MODS: the
//                                system's MOD_ bits), found by trying to take it for a moment;
//                                a program binding the key in that moment is refused it
//   wprobe send HWND MSG WPARAM LPARAM  sends it, waits until it is handled, prints the answer
//   wprobe prop HWND NAME        the value of the window's property NAME in decimal
//   wprobe style HWND            the window's style and extended style in hexadecimal
//   wprobe paint HWND            has the window and its controls paint now; returns once they
//                                have (the owning thread takes each WM_PAINT as a sent message)
//   wprobe batch CMD [ARGS]... [; CMD [ARGS]...]...  runs the commands one after another in
//                                this one process, so that they follow each other within a few
//                                milliseconds (a program's own speed rule is then tested, not
//                                Wine's start-up time); stops at the first that fails, with its
//                                exit code
// hwnds are written as 0x-prefixed hex and read as hex with or without the prefix. Output is
// UTF-8; tab, CR, LF and backslash inside class or title are escaped as \t \r \n \\ so that a
// line is always one window. Exit code: 0 success, 1 nothing found / no such window, 2 usage.
#include "common/win/WideText.h"
#include "platform/VolumeController.h"

#include <commctrl.h>
#include <shellapi.h>

#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <optional>
#include <fcntl.h>
#include <io.h>
#include <string>
#include <vector>

namespace glimra {
namespace {

constexpr int kOk = 0;
constexpr int kNotFound = 1;
constexpr int kUsage = 2;

void WriteOut(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
}

std::string HwndText(HWND hwnd) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "0x%llx",
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(hwnd)));
    return buf;
}

bool ParseHwnd(const wchar_t* text, HWND& out) {
    wchar_t* end = nullptr;
    const unsigned long long value = std::wcstoull(text, &end, 16);
    if (end == text || *end != L'\0')
        return false;
    out = reinterpret_cast<HWND>(static_cast<uintptr_t>(value));
    return true;
}

// The window a command names: kUsage when the text is no handle, kNotFound when no such window.
int ExistingWindow(const wchar_t* text, HWND& out) {
    if (!ParseHwnd(text, out))
        return kUsage;
    return IsWindow(out) ? kOk : kNotFound;
}

// Keeps one window on one line whatever its caption holds.
const char* EscapeOf(char c) {
    switch (c) {
    case '\t':
        return "\\t";
    case '\r':
        return "\\r";
    case '\n':
        return "\\n";
    case '\\':
        return "\\\\";
    default:
        return nullptr;
    }
}

std::string Escaped(const std::wstring& wide) {
    std::string out;
    for (const char c : WideToUtf8(wide)) {
        if (const char* escape = EscapeOf(c))
            out += escape;
        else
            out += c;
    }
    return out;
}

std::wstring ClassOf(HWND hwnd) {
    wchar_t buf[256];
    const int n = GetClassNameW(hwnd, buf, 256);
    return std::wstring(buf, n > 0 ? static_cast<size_t>(n) : 0);
}

// GetWindowTextW reads another process's caption without sending it a message, so a hung
// program cannot hang the probe (GetWindowTextLengthW would send it WM_GETTEXTLENGTH).
std::wstring TitleOf(HWND hwnd) {
    wchar_t buf[1024];
    const int n = GetWindowTextW(hwnd, buf, 1024);
    return std::wstring(buf, n > 0 ? static_cast<size_t>(n) : 0);
}

BOOL CALLBACK CollectWindow(HWND hwnd, LPARAM param) {
    reinterpret_cast<std::vector<HWND>*>(param)->push_back(hwnd);
    return TRUE;
}

int ListWindows() {
    std::vector<HWND> windows;
    EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&windows));
    for (HWND hwnd : windows) {
        DWORD pid = 0;
        GetWindowThreadProcessId(hwnd, &pid);
        WriteOut(HwndText(hwnd) + "\t" + (IsWindowVisible(hwnd) ? "1" : "0") + "\t" +
                 (IsIconic(hwnd) ? "1" : "0") + "\t" + Escaped(ClassOf(hwnd)) + "\t" +
                 Escaped(TitleOf(hwnd)) + "\t" + std::to_string(pid) + "\n");
    }
    return kOk;
}

int FindWindows(const wchar_t* className, const wchar_t* title) {
    int found = 0;
    HWND hwnd = nullptr;
    while ((hwnd = FindWindowExW(nullptr, hwnd, className, title)) != nullptr) {
        WriteOut(HwndText(hwnd) + "\n");
        ++found;
    }
    return found > 0 ? kOk : kNotFound;
}

int PostClose(const wchar_t* hwndText) {
    HWND hwnd = nullptr;
    if (const int status = ExistingWindow(hwndText, hwnd); status != kOk)
        return status;
    return PostMessageW(hwnd, WM_CLOSE, 0, 0) ? kOk : kNotFound;
}

// What Windows asks every top-level window when the user logs off; prints the answer (1: may end).
int QueryEndSession(const wchar_t* hwndText) {
    HWND hwnd = nullptr;
    if (const int status = ExistingWindow(hwndText, hwnd); status != kOk)
        return status;
    DWORD_PTR answer = 0;
    if (!SendMessageTimeoutW(hwnd, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_NORMAL, 20000,
                             &answer))
        return kNotFound;
    WriteOut(std::to_string(answer) + "\n");
    return kOk;
}

bool ParseShowCommand(const std::wstring& text, int& cmd) {
    struct Named {
        const wchar_t* name;
        int cmd;
    };
    static const Named kNames[] = {
        {L"hide", SW_HIDE},         {L"show", SW_SHOW},
        {L"showna", SW_SHOWNA},     {L"minimize", SW_MINIMIZE},
        {L"restore", SW_RESTORE},   {L"maximize", SW_MAXIMIZE},
        {L"normal", SW_SHOWNORMAL}, {L"noactivate", SW_SHOWNOACTIVATE},
    };
    for (const Named& n : kNames) {
        if (text == n.name) {
            cmd = n.cmd;
            return true;
        }
    }
    wchar_t* end = nullptr;
    const long value = std::wcstol(text.c_str(), &end, 10);
    if (text.empty() || *end != L'\0')
        return false;
    cmd = static_cast<int>(value);
    return true;
}

int Show(const wchar_t* hwndText, const wchar_t* cmdText) {
    HWND hwnd = nullptr;
    int cmd = 0;
    if (!ParseHwnd(hwndText, hwnd) || !ParseShowCommand(cmdText, cmd))
        return kUsage;
    if (!IsWindow(hwnd))
        return kNotFound;
    ShowWindow(hwnd, cmd);
    return kOk;
}

// Shows the window the way a move does, which sends no WM_SHOWWINDOW.
int ShowByMove(const wchar_t* hwndText) {
    HWND hwnd = nullptr;
    if (!ParseHwnd(hwndText, hwnd))
        return kUsage;
    if (!IsWindow(hwnd))
        return kNotFound;
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    return kOk;
}

bool ParseNumber(const wchar_t* text, unsigned long long& out) {
    wchar_t* end = nullptr;
    out = std::wcstoull(text, &end, 0);
    return end != text && *end == L'\0';
}

// A window message given on the command line: the window, then the message and its two
// parameters as numbers.
int ParseMessage(const wchar_t* hwndText, const wchar_t* messageText, const wchar_t* wParamText,
                 const wchar_t* lParamText, HWND& hwnd, unsigned long long& message,
                 unsigned long long& wParam, unsigned long long& lParam) {
    if (!ParseNumber(messageText, message) || !ParseNumber(wParamText, wParam) ||
        !ParseNumber(lParamText, lParam))
        return kUsage;
    return ExistingWindow(hwndText, hwnd);
}

int Post(const wchar_t* hwndText, const wchar_t* messageText, const wchar_t* wParamText,
         const wchar_t* lParamText) {
    HWND hwnd = nullptr;
    unsigned long long message = 0, wParam = 0, lParam = 0;
    if (const int status = ParseMessage(hwndText, messageText, wParamText, lParamText, hwnd,
                                        message, wParam, lParam);
        status != kOk)
        return status;
    return PostMessageW(hwnd, static_cast<UINT>(message), static_cast<WPARAM>(wParam),
                        static_cast<LPARAM>(lParam))
               ? kOk
               : kNotFound;
}

// Like Post, but returns only once the window's program has handled the message (or after 20 s,
// which counts as not found); prints the answer.
int Send(const wchar_t* hwndText, const wchar_t* messageText, const wchar_t* wParamText,
         const wchar_t* lParamText) {
    HWND hwnd = nullptr;
    unsigned long long message = 0, wParam = 0, lParam = 0;
    if (const int status = ParseMessage(hwndText, messageText, wParamText, lParamText, hwnd,
                                        message, wParam, lParam);
        status != kOk)
        return status;
    DWORD_PTR answer = 0;
    if (!SendMessageTimeoutW(hwnd, static_cast<UINT>(message), static_cast<WPARAM>(wParam),
                             static_cast<LPARAM>(lParam), SMTO_NORMAL, 20000, &answer))
        return kNotFound;
    WriteOut(std::to_string(answer) + "\n");
    return kOk;
}

// A message box is a dialog of class #32770; its text is the static control 0xFFFF.
HWND FindMessageBox(const wchar_t* title) {
    return FindWindowW(L"#32770", title);
}

int DialogText(const wchar_t* title) {
    HWND dialog = FindMessageBox(title);
    if (!dialog)
        return kNotFound;
    wchar_t text[2048] = {};
    GetDlgItemTextW(dialog, 0xFFFF, text, 2048);
    WriteOut(Escaped(text) + "\n");
    return kOk;
}

// WM_CLOSE would count as Cancel under Wine; a button's command is the user's answer.
int Answer(const wchar_t* title, const wchar_t* idText) {
    unsigned long long id = 0;
    if (!ParseNumber(idText, id))
        return kUsage;
    HWND dialog = FindMessageBox(title);
    if (!dialog)
        return kNotFound;
    return PostMessageW(dialog, WM_COMMAND, static_cast<WPARAM>(id), 0) ? kOk : kNotFound;
}

int PrintRect(const wchar_t* hwndText) {
    HWND hwnd = nullptr;
    if (!ParseHwnd(hwndText, hwnd))
        return kUsage;
    RECT rect{};
    if (!IsWindow(hwnd) || !GetWindowRect(hwnd, &rect))
        return kNotFound;
    WriteOut(std::to_string(rect.left) + " " + std::to_string(rect.top) + " " +
             std::to_string(rect.right) + " " + std::to_string(rect.bottom) + "\n");
    return kOk;
}

// Asks the window itself, unlike `list`: a tooltip keeps the text it shows out of its caption,
// an edit the text it holds.
// A progress bar's position and maximum, "POS MAX".
int ProgressOf(const wchar_t* hwndText) {
    HWND hwnd = nullptr;
    if (!ParseHwnd(hwndText, hwnd))
        return kUsage;
    DWORD_PTR position = 0;
    DWORD_PTR maximum = 0;
    if (!IsWindow(hwnd) ||
        !SendMessageTimeoutW(hwnd, PBM_GETPOS, 0, 0, SMTO_ABORTIFHUNG, 5000, &position) ||
        !SendMessageTimeoutW(hwnd, PBM_GETRANGE, FALSE, 0, SMTO_ABORTIFHUNG, 5000, &maximum))
        return kNotFound;
    WriteOut(std::to_string(static_cast<int>(position)) + " " +
             std::to_string(static_cast<int>(maximum)) + "\n");
    return kOk;
}

int WindowText(const wchar_t* hwndText) {
    HWND hwnd = nullptr;
    if (!ParseHwnd(hwndText, hwnd))
        return kUsage;
    DWORD_PTR length = 0;
    if (!IsWindow(hwnd) ||
        !SendMessageTimeoutW(hwnd, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &length))
        return kNotFound;
    std::wstring buf(static_cast<size_t>(length) + 1, L'\0');
    DWORD_PTR copied = 0;
    if (!SendMessageTimeoutW(hwnd, WM_GETTEXT, buf.size(), reinterpret_cast<LPARAM>(buf.data()),
                             SMTO_ABORTIFHUNG, 5000, &copied))
        return kNotFound;
    buf.resize(copied < buf.size() ? static_cast<size_t>(copied) : buf.size() - 1);
    WriteOut(Escaped(buf) + "\n");
    return kOk;
}

// With no flags, a modify changes nothing and succeeds exactly when the shell holds the icon.
int TrayIconCommand(DWORD command, const wchar_t* hwndText, const wchar_t* idText) {
    HWND hwnd = nullptr;
    if (!ParseHwnd(hwndText, hwnd))
        return kUsage;
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof(data);
    data.hWnd = hwnd;
    data.uID = static_cast<UINT>(std::wcstoul(idText, nullptr, 10));
    data.uFlags = 0;
    return Shell_NotifyIconW(command, &data) ? kOk : kNotFound;
}

// Every descendant of a window: handle, control id, class, visible, enabled, check state (-1
// when the control is no button), screen rectangle and text. Text comes from WM_GETTEXT with a
// time-out, so a hung window cannot hold the probe.
int ListChildren(const wchar_t* hwndText) {
    HWND parent = nullptr;
    if (const int status = ExistingWindow(hwndText, parent); status != kOk)
        return status;
    std::vector<HWND> children;
    EnumChildWindows(
        parent,
        [](HWND child, LPARAM list) -> BOOL {
            reinterpret_cast<std::vector<HWND>*>(list)->push_back(child);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&children));
    for (HWND child : children) {
        const std::wstring cls = ClassOf(child);
        LRESULT check = -1;
        if (_wcsicmp(cls.c_str(), L"Button") == 0)
            check = SendMessageW(child, BM_GETCHECK, 0, 0);
        wchar_t buf[1024] = {};
        DWORD_PTR copied = 0;
        SendMessageTimeoutW(child, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(buf),
                            SMTO_ABORTIFHUNG, 2000, &copied);
        RECT r{};
        GetWindowRect(child, &r);
        WriteOut(HwndText(child) + "\t" + std::to_string(GetDlgCtrlID(child)) + "\t" +
                 Escaped(cls) + "\t" + (IsWindowVisible(child) ? "1" : "0") + "\t" +
                 (IsWindowEnabled(child) ? "1" : "0") + "\t" + std::to_string(check) + "\t" +
                 std::to_string(r.left) + " " + std::to_string(r.top) + " " +
                 std::to_string(r.right) + " " + std::to_string(r.bottom) + "\t" +
                 Escaped(std::wstring(buf, copied < 1024 ? copied : 1023)) + "\n");
    }
    return kOk;
}

// Sets a control's text the way a user's typing ends up (an edit sends its change notice).
int SetText(const wchar_t* hwndText, const wchar_t* text) {
    HWND hwnd = nullptr;
    if (const int status = ExistingWindow(hwndText, hwnd); status != kOk)
        return status;
    DWORD_PTR result = 0;
    return SendMessageTimeoutW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text),
                               SMTO_ABORTIFHUNG, 5000, &result)
               ? kOk
               : kNotFound;
}

int HotKeyHeld(const wchar_t* keyText, const wchar_t* modifiersText) {
    const UINT key = static_cast<UINT>(std::wcstoul(keyText, nullptr, 0));
    const UINT modifiers =
        modifiersText ? static_cast<UINT>(std::wcstoul(modifiersText, nullptr, 0)) : 0;
    constexpr int probeId = 0xBEEF;
    if (!RegisterHotKey(nullptr, probeId, modifiers, key))
        return kOk;
    UnregisterHotKey(nullptr, probeId);
    return kNotFound;
}

// A window property another program set on its window: its value in decimal, or kNotFound when
// the window has none of that name.
int PrintProperty(const wchar_t* hwndText, const wchar_t* name) {
    HWND hwnd = nullptr;
    if (const int status = ExistingWindow(hwndText, hwnd); status != kOk)
        return status;
    HANDLE value = GetPropW(hwnd, name);
    if (!value)
        return kNotFound;
    WriteOut(std::to_string(reinterpret_cast<UINT_PTR>(value)) + "\n");
    return kOk;
}

// The window's style and extended style, in hexadecimal.
int PrintStyle(const wchar_t* hwndText) {
    HWND hwnd = nullptr;
    if (const int status = ExistingWindow(hwndText, hwnd); status != kOk)
        return status;
    char line[64];
    std::snprintf(line, sizeof line, "%08lx %08lx\n",
                  static_cast<unsigned long>(GetWindowLongPtrW(hwnd, GWL_STYLE)),
                  static_cast<unsigned long>(GetWindowLongPtrW(hwnd, GWL_EXSTYLE)));
    WriteOut(line);
    return kOk;
}

int PaintNow(const wchar_t* hwndText) {
    HWND hwnd = nullptr;
    if (const int status = ExistingWindow(hwndText, hwnd); status != kOk)
        return status;
    return RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN)
               ? kOk
               : kNotFound;
}

int BroadcastTaskbarCreated() {
    const UINT message = RegisterWindowMessageW(L"TaskbarCreated");
    return message != 0 && PostMessageW(HWND_BROADCAST, message, 0, 0) ? kOk : kNotFound;
}

int PrintForeground() {
    WriteOut(HwndText(GetForegroundWindow()) + "\n");
    return kOk;
}

int Activate(const wchar_t* hwndText) {
    HWND hwnd = nullptr;
    if (const int status = ExistingWindow(hwndText, hwnd); status != kOk)
        return status;
    return SetForegroundWindow(hwnd) ? kOk : kNotFound;
}

// A list view of another process: item count, top visible item, the selected items (comma
// separated) and the extended window style in hexadecimal.
int ListViewState(const wchar_t* hwndText) {
    HWND list = nullptr;
    if (const int status = ExistingWindow(hwndText, list); status != kOk)
        return status;
    std::string selected;
    int index = -1;
    while ((index = static_cast<int>(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(index),
                                                  LVNI_SELECTED))) != -1)
        selected += (selected.empty() ? "" : ",") + std::to_string(index);
    char style[16] = {};
    std::snprintf(style, sizeof(style), "%lx",
                  static_cast<unsigned long>(GetWindowLongPtrW(list, GWL_EXSTYLE)));
    WriteOut(std::to_string(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0)) + "\t" +
             std::to_string(SendMessageW(list, LVM_GETTOPINDEX, 0, 0)) + "\t" + selected + "\t" +
             style + "\n");
    return kOk;
}

// Memory inside another process, for a message whose parameter points to a structure.
class TRemoteBuffer {
public:
    TRemoteBuffer(HWND window, size_t size) : size_(size) {
        DWORD processId = 0;
        GetWindowThreadProcessId(window, &processId);
        process_ = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_WRITE | PROCESS_VM_READ, FALSE,
                               processId);
        if (process_)
            address_ =
                VirtualAllocEx(process_, nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    }
    TRemoteBuffer(const TRemoteBuffer&) = delete;
    TRemoteBuffer& operator=(const TRemoteBuffer&) = delete;
    ~TRemoteBuffer() {
        if (address_)
            VirtualFreeEx(process_, address_, 0, MEM_RELEASE);
        if (process_)
            CloseHandle(process_);
    }
    bool Write(const void* data) {
        return address_ && WriteProcessMemory(process_, address_, data, size_, nullptr);
    }
    bool Read(void* data, size_t offset, size_t size) const {
        return address_ && offset + size <= size_ &&
               ReadProcessMemory(process_, static_cast<char*>(address_) + offset, data, size,
                                 nullptr);
    }
    LPARAM Address() const { return reinterpret_cast<LPARAM>(address_); }

private:
    size_t size_;
    HANDLE process_ = nullptr;
    void* address_ = nullptr;
};

// Selects exactly the given items (comma separated) of a list view of another process.
int ListViewSelect(const wchar_t* hwndText, const wchar_t* indexes) {
    HWND list = nullptr;
    if (const int status = ExistingWindow(hwndText, list); status != kOk)
        return status;
    TRemoteBuffer remote(list, sizeof(LVITEMW));
    LVITEMW item{};
    item.stateMask = LVIS_SELECTED;
    if (!remote.Write(&item))
        return kNotFound;
    SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), remote.Address());
    item.state = LVIS_SELECTED;
    if (!remote.Write(&item))
        return kNotFound;
    for (const wchar_t* at = indexes; *at;) {
        wchar_t* end = nullptr;
        const unsigned long index = std::wcstoul(at, &end, 10);
        if (end == at)
            return kUsage;
        SendMessageW(list, LVM_SETITEMSTATE, index, remote.Address());
        at = *end == L',' ? end + 1 : end;
    }
    return ListViewState(hwndText);
}

// Every row of a list view of another process: its check box (1 ticked, 0 not, -1 none) and the
// texts of its first columns, tab separated.
int ListViewItems(const wchar_t* hwndText) {
    HWND list = nullptr;
    if (const int status = ExistingWindow(hwndText, list); status != kOk)
        return status;
    constexpr int kColumns = 2;
    constexpr int kTextChars = 512;
    TRemoteBuffer remote(list, sizeof(LVITEMW) + kTextChars * sizeof(wchar_t));
    const auto count = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    for (int row = 0; row < count; ++row) {
        const auto state = static_cast<UINT>(
            SendMessageW(list, LVM_GETITEMSTATE, static_cast<WPARAM>(row), LVIS_STATEIMAGEMASK));
        const int image = static_cast<int>((state & LVIS_STATEIMAGEMASK) >> 12);
        std::string line = std::to_string(image == 0 ? -1 : image - 1);
        for (int column = 0; column < kColumns; ++column) {
            LVITEMW item{};
            item.iSubItem = column;
            item.cchTextMax = kTextChars;
            item.pszText = reinterpret_cast<wchar_t*>(remote.Address() + sizeof(LVITEMW));
            wchar_t text[kTextChars] = {};
            if (!remote.Write(&item))
                return kNotFound;
            SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), remote.Address());
            if (!remote.Read(text, sizeof(LVITEMW), sizeof(text)))
                return kNotFound;
            text[kTextChars - 1] = L'\0';
            line += "\t" + Escaped(text);
        }
        WriteOut(line + "\n");
    }
    return kOk;
}

// The items of a combo box's list, one a line.
int ComboItems(const wchar_t* hwndText) {
    HWND combo = nullptr;
    if (const int status = ExistingWindow(hwndText, combo); status != kOk)
        return status;
    const auto count = static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        const auto length =
            static_cast<int>(SendMessageW(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0));
        std::wstring text(static_cast<size_t>(length < 0 ? 0 : length) + 1, L'\0');
        SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(i),
                     reinterpret_cast<LPARAM>(text.data()));
        text.resize(wcslen(text.c_str()));
        WriteOut(Escaped(text) + "\n");
    }
    return kOk;
}

int Usage() {
    std::fputs("usage: wprobe list | children HWND | set-text HWND TEXT | find CLASS [TITLE] | "
               "post-close HWND | show "
               "HWND CMD | show-by-move HWND | "
               "query-end-session HWND | post HWND MSG WPARAM LPARAM | message-number NAME | "
               "dialog TITLE | "
               "answer TITLE ID | volume | set-volume N | rect HWND | text HWND | progress HWND | "
               "tray-icon HWND ID | tray-icon-remove HWND ID | broadcast-taskbar-created | "
               "hotkey-held VK [MODS] | foreground | prop HWND NAME | style HWND | paint HWND | "
               "send HWND MSG WPARAM LPARAM | list-view HWND | list-view-select HWND I,J,... | "
               "list-view-items HWND | combo-items HWND | "
               "batch CMD [ARGS]... [; CMD [ARGS]...]...\n",
               stderr);
    return kUsage;
}

int PrintVolume() {
    TssVolumeController volume;
    const std::optional<int> level = volume.Volume();
    WriteOut((level ? std::to_string(*level) : std::string("unreadable")) + "\t" +
             volume.BackendName() + "\n");
    return kOk;
}

int SetVolume(const wchar_t* value) {
    TssVolumeController volume;
    volume.SetVolume(static_cast<int>(std::wcstol(value, nullptr, 10)));
    return PrintVolume();
}

int Run(int argc, wchar_t** argv);

// Each command gets an argument list of its own, with the program name in front as Run expects.
int RunBatch(int argc, wchar_t** argv) {
    int first = 2;
    while (first <= argc) {
        int last = first;
        while (last < argc && std::wcscmp(argv[last], L";") != 0)
            ++last;
        std::vector<wchar_t*> command;
        command.push_back(argv[0]);
        command.insert(command.end(), argv + first, argv + last);
        if (command.size() < 2 || std::wcscmp(command[1], L"batch") == 0)
            return Usage();
        const int status = Run(static_cast<int>(command.size()), command.data());
        if (status != kOk)
            return status;
        first = last + 1;
    }
    return kOk;
}

int Run(int argc, wchar_t** argv) {
    if (argc < 2)
        return Usage();
    const std::wstring verb = argv[1];
    if (verb == L"batch")
        return RunBatch(argc, argv);
    if (verb == L"list" && argc == 2)
        return ListWindows();
    if (verb == L"children" && argc == 3)
        return ListChildren(argv[2]);
    if (verb == L"set-text" && argc == 4)
        return SetText(argv[2], argv[3]);
    if (verb == L"find" && (argc == 3 || argc == 4))
        return FindWindows(argv[2], argc == 4 ? argv[3] : nullptr);
    if (verb == L"post-close" && argc == 3)
        return PostClose(argv[2]);
    if (verb == L"show" && argc == 4)
        return Show(argv[2], argv[3]);
    if (verb == L"show-by-move" && argc == 3)
        return ShowByMove(argv[2]);
    if (verb == L"query-end-session" && argc == 3)
        return QueryEndSession(argv[2]);
    if (verb == L"message-number" && argc == 3) {
        const UINT number = RegisterWindowMessageW(argv[2]);
        if (number == 0)
            return kNotFound;
        WriteOut(std::to_string(number) + "\n");
        return kOk;
    }
    if (verb == L"post" && argc == 6)
        return Post(argv[2], argv[3], argv[4], argv[5]);
    if (verb == L"dialog" && argc == 3)
        return DialogText(argv[2]);
    if (verb == L"answer" && argc == 4)
        return Answer(argv[2], argv[3]);
    if (verb == L"volume" && argc == 2)
        return PrintVolume();
    if (verb == L"set-volume" && argc == 3)
        return SetVolume(argv[2]);
    if (verb == L"rect" && argc == 3)
        return PrintRect(argv[2]);
    if (verb == L"text" && argc == 3)
        return WindowText(argv[2]);
    if (verb == L"progress" && argc == 3)
        return ProgressOf(argv[2]);
    if (verb == L"tray-icon" && argc == 4)
        return TrayIconCommand(NIM_MODIFY, argv[2], argv[3]);
    if (verb == L"tray-icon-remove" && argc == 4)
        return TrayIconCommand(NIM_DELETE, argv[2], argv[3]);
    if (verb == L"hotkey-held" && (argc == 3 || argc == 4))
        return HotKeyHeld(argv[2], argc == 4 ? argv[3] : nullptr);
    if (verb == L"send" && argc == 6)
        return Send(argv[2], argv[3], argv[4], argv[5]);
    if (verb == L"prop" && argc == 4)
        return PrintProperty(argv[2], argv[3]);
    if (verb == L"style" && argc == 3)
        return PrintStyle(argv[2]);
    if (verb == L"paint" && argc == 3)
        return PaintNow(argv[2]);
    if (verb == L"broadcast-taskbar-created" && argc == 2)
        return BroadcastTaskbarCreated();
    if (verb == L"foreground" && argc == 2)
        return PrintForeground();
    if (verb == L"activate" && argc == 3)
        return Activate(argv[2]);
    if (verb == L"list-view" && argc == 3)
        return ListViewState(argv[2]);
    if (verb == L"list-view-select" && argc == 4)
        return ListViewSelect(argv[2], argv[3]);
    if (verb == L"list-view-items" && argc == 3)
        return ListViewItems(argv[2]);
    if (verb == L"combo-items" && argc == 3)
        return ComboItems(argv[2]);
    return Usage();
}

} // namespace
} // namespace glimra

int wmain(int argc, wchar_t** argv) {
    // Binary mode: the UTF-8 bytes reach the Linux pipe unchanged, with plain LF line ends.
    _setmode(_fileno(stdout), _O_BINARY);
    // Rectangles in real pixels at every DPI, as xdotool and the screenshots see them.
    SetProcessDPIAware();
    const int code = glimra::Run(argc, argv);
    std::fflush(stdout);
    return code;
}
