#pragma once
// The program's own windows as one set that a hide can take off the screen and a show can put
// back exactly as it was: every visible top-level window of this process (the main windows, the
// dialogs over them, message boxes, notices). While the set is down nothing of ours may appear,
// so every message box of the program goes through UserMessage here: while the windows are down
// a message waits for them to come back, and a question gets its default answer.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>
#include <windows.h>

namespace glimra {

class TOwnWindows {
public:
    // Messages waiting for the show, at most; identical ones are told once.
    static constexpr std::size_t kMaxWaitingMessages = 8;
    // Actions waiting for the show (a notice to slide in), at most; the oldest go first.
    static constexpr std::size_t kMaxWaitingActions = 8;

    // The one set of the program's GUI thread.
    static TOwnWindows& Instance();

    TOwnWindows(const TOwnWindows&) = delete;
    TOwnWindows& operator=(const TOwnWindows&) = delete;

    bool Down() const noexcept { return down_; }
    // Hides every visible top-level window of this process and remembers them in their order,
    // the front one first. Hiding leaves each window as it was otherwise: a modal dialog stays
    // modal, its owner stays disabled, its loop goes on. Nothing when the set is down already.
    void TakeDown();
    // Shows the remembered windows again, the back one first so that each comes back in its
    // place, those gone since left out. The waiting messages and actions follow once the
    // caller's event is over: never inside it, so a show never waits for the user. Nothing when
    // the set is not down.
    void BringBack();
    // A window that was about to show while the set is down: it comes back with the others, in
    // front of them.
    void KeepForShow(HWND window);

    // A message box of the program. While the set is down, a plain message (OK only) waits for
    // the show and IDOK is returned; a question is not asked and gets its default button's
    // answer. Otherwise the box is shown now and its answer returned.
    int UserMessage(HWND owner, const std::string& text, const std::string& caption, UINT flags);
    // Runs action now, or once the set is back when it is down.
    void WhenShown(std::function<void()> action);

    std::size_t WaitingMessages() const noexcept { return messages_.size(); }

private:
    struct TMessage {
        HWND owner;
        std::string text;
        std::string caption;
        UINT flags;
    };

    TOwnWindows() = default;
    void QueueMessage(TMessage message);
    void ScheduleWaiting();
    static void CALLBACK WaitingTimerProc(HWND, UINT, UINT_PTR id, DWORD);
    void ShowWaiting();
    static int ShowBox(const TMessage& message);

    bool down_ = false;
    std::vector<HWND> taken_;   // front first
    HWND foreground_ = nullptr; // of taken_, the one the user was working in
    std::vector<TMessage> messages_;
    std::vector<std::function<void()>> actions_;
    UINT_PTR waitingTimer_ = 0;
    bool showingWaiting_ = false;
};

// The program's message boxes, through the one set above.
inline int UserMessage(HWND owner, const std::string& text, const std::string& caption,
                       UINT flags) {
    return TOwnWindows::Instance().UserMessage(owner, text, caption, flags);
}

} // namespace glimra
