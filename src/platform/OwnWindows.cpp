#include "platform/OwnWindows.h"

#include <algorithm>
#include <array>
#include <string>

#include "common/win/WideText.h"
#include "platform/ErrorGuard.h"

namespace glimra {

namespace {

bool IsOwnWindow(HWND window) {
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    return process == GetCurrentProcessId();
}

// A menu, a tooltip or a combo box's dropped list belongs to a moment: it goes and does not come
// back (the combo box closes its list as its window loses the focus).
bool IsPassingWindow(HWND window) {
    wchar_t className[32] = {};
    GetClassNameW(window, className, 32);
    const std::wstring name = className;
    return name == L"#32768" || name == L"tooltips_class32" || name == L"ComboLBox";
}

BOOL CALLBACK CollectVisibleOwnWindow(HWND window, LPARAM list) {
    if (IsWindowVisible(window) && IsOwnWindow(window))
        reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
    return TRUE;
}

// The system lists top-level windows front first.
std::vector<HWND> VisibleOwnWindows() {
    std::vector<HWND> windows;
    EnumWindows(&CollectVisibleOwnWindow, reinterpret_cast<LPARAM>(&windows));
    return windows;
}

// The answer a box would give if the user just pressed Enter: its default button.
int DefaultAnswer(UINT flags) {
    constexpr std::array<std::array<int, 3>, 6> kButtons{{
        {IDOK, IDOK, IDOK},
        {IDOK, IDCANCEL, IDCANCEL},
        {IDABORT, IDRETRY, IDIGNORE},
        {IDYES, IDNO, IDCANCEL},
        {IDYES, IDNO, IDNO},
        {IDRETRY, IDCANCEL, IDCANCEL},
    }};
    const UINT type = flags & MB_TYPEMASK;
    const UINT button = (flags & MB_DEFMASK) >> 8;
    if (type >= kButtons.size())
        return IDOK;
    return kButtons[type][std::min<UINT>(button, 2)];
}

} // namespace

TOwnWindows& TOwnWindows::Instance() {
    static TOwnWindows windows;
    return windows;
}

void TOwnWindows::TakeDown() {
    if (down_)
        return;
    down_ = true;
    // An open menu (the tray's) ends rather than waiting hidden in its own loop.
    EndMenu();
    taken_ = VisibleOwnWindows();
    const HWND foreground = GetForegroundWindow();
    foreground_ =
        std::find(taken_.begin(), taken_.end(), foreground) != taken_.end() ? foreground : nullptr;
    // Our own windows answer at once: the hide runs in this thread and waits for no one.
    for (HWND window : taken_)
        ShowWindow(window, SW_HIDE);
    std::erase_if(taken_, IsPassingWindow);
}

void TOwnWindows::BringBack() {
    if (!down_)
        return;
    down_ = false;
    const std::vector<HWND> taken = std::move(taken_);
    taken_.clear();
    for (auto window = taken.rbegin(); window != taken.rend(); ++window)
        if (IsWindow(*window) && IsOwnWindow(*window))
            ShowWindow(*window, SW_SHOWNA);
    // Where the user was working when the hide came, the keys go again.
    if (foreground_ && IsWindow(foreground_) && IsWindowVisible(foreground_))
        SetForegroundWindow(foreground_);
    foreground_ = nullptr;
    ScheduleWaiting();
}

void TOwnWindows::KeepForShow(HWND window) {
    if (!down_ || !window)
        return;
    if (std::find(taken_.begin(), taken_.end(), window) == taken_.end())
        taken_.insert(taken_.begin(), window);
}

int TOwnWindows::UserMessage(HWND owner, const std::string& text, const std::string& caption,
                             UINT flags) {
    TMessage message{owner, text, caption, flags};
    if (!down_)
        return ShowBox(message);
    if ((flags & MB_TYPEMASK) != MB_OK)
        return DefaultAnswer(flags);
    QueueMessage(std::move(message));
    return IDOK;
}

void TOwnWindows::WhenShown(std::function<void()> action) {
    if (!down_) {
        action();
        return;
    }
    if (actions_.size() < kMaxWaitingActions)
        actions_.push_back(std::move(action));
}

// The first messages are kept when too many come: the one that tells of a failed save comes
// before whatever a room might raise in a flood.
void TOwnWindows::QueueMessage(TMessage message) {
    const bool waiting =
        std::any_of(messages_.begin(), messages_.end(), [&](const TMessage& queued) {
            return queued.text == message.text && queued.caption == message.caption &&
                   queued.flags == message.flags;
        });
    if (!waiting && messages_.size() < kMaxWaitingMessages)
        messages_.push_back(std::move(message));
}

// A thread timer: its tick is dispatched by whatever message loop runs, a modal one included,
// after the event that brought the windows back has ended.
void TOwnWindows::ScheduleWaiting() {
    if (waitingTimer_ || (messages_.empty() && actions_.empty()))
        return;
    waitingTimer_ = SetTimer(nullptr, 0, 0, &WaitingTimerProc);
}

void CALLBACK TOwnWindows::WaitingTimerProc(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    TOwnWindows& windows = Instance();
    if (windows.waitingTimer_ == id)
        windows.waitingTimer_ = 0;
    RunGuarded([&] { windows.ShowWaiting(); },
               [] { return std::string("messages waiting for the show"); });
}

// One box at a time. A box open here keeps its loop running: a later show's tick finds this
// loop busy and leaves the rest to it; a hide while a box is open stops the loop after that box,
// and the show after it starts it again.
void TOwnWindows::ShowWaiting() {
    if (showingWaiting_)
        return;
    showingWaiting_ = true;
    struct TDone {
        bool& flag;
        ~TDone() { flag = false; }
    } done{showingWaiting_};
    std::vector<std::function<void()>> actions = std::move(actions_);
    actions_.clear();
    for (auto& action : actions)
        RunGuarded(action, [] { return std::string("action waiting for the show"); });
    while (!down_ && !messages_.empty()) {
        TMessage message = std::move(messages_.front());
        messages_.erase(messages_.begin());
        // The window it was meant for may be closed by now: the box then stands on its own, in
        // front of the program's other windows.
        if (!message.owner || !IsWindow(message.owner) || !IsWindowVisible(message.owner)) {
            message.owner = nullptr;
            message.flags |= MB_TOPMOST | MB_SETFOREGROUND;
        }
        ShowBox(message);
    }
}

int TOwnWindows::ShowBox(const TMessage& message) {
    return MessageBoxW(message.owner, Utf8ToWide(message.text).c_str(),
                       Utf8ToWide(message.caption).c_str(), message.flags);
}

} // namespace glimra
