/*
 * Keeps a thread asleep until the run's latest end, and ends the process if the run has not
 * finished by then. The run's side moves that end or marks the run finished, then sets an event so
 * that the sleeper works out its wait again. The commit lock decides between installing and giving
 * up: whichever takes it first shuts the other out.
 */
#include "updater/win/RunGuardWin.h"

#include <windows.h>

#include "updater/win/MainProgram.h"
#include "updater/win/UpdaterPolicies.h"

namespace glimra {

TRunGuardWin::TRunGuardWin(std::chrono::milliseconds deadline)
    : start_(std::chrono::steady_clock::now()), deadline_(deadline),
      changed_(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {
    // Started last, when the members that Watch reads are initialised.
    thread_ = std::thread([this] { Watch(); });
}

TRunGuardWin::~TRunGuardWin() {
    // Without this the join would wait for the deadline, and the guard would then end the process.
    Finish();
    thread_.join();
}

void TRunGuardWin::Note(const std::string& reason) {
    NoteInUpdaterLog("update", reason);
}

// On true the lock stays held, so the same thread must call EndCommit; on false it is already
// released.
bool TRunGuardWin::BeginCommit() {
    commit_.lock();
    if (givenUp_ || finished_) {
        commit_.unlock();
        return false;
    }
    return true;
}

void TRunGuardWin::EndCommit() {
    // Once the files are in, the rest of the run is starting Ostrel and closing.
    finished_ = true;
    commit_.unlock();
    SetEvent(changed_.get());
}

void TRunGuardWin::Finish() {
    {
        std::lock_guard lock(commit_);
        finished_ = true;
    }
    SetEvent(changed_.get());
}

void TRunGuardWin::ReleaseSize(uint64_t bytes) {
    {
        std::lock_guard lock(endLock_);
        deadline_ += TimeAtFloor(bytes);
    }
    SetEvent(changed_.get());
}

void TRunGuardWin::GiveUpWithin(std::chrono::milliseconds time) {
    {
        std::lock_guard lock(endLock_);
        // The sooner end wins: closing at 10 s and again at 11 s, with 2 s allowed, still ends the
        // run at 12 s.
        closedBy_ = std::min(closedBy_, std::chrono::steady_clock::now() + time);
    }
    SetEvent(changed_.get());
}

void TRunGuardWin::Watch() noexcept {
    for (;;) {
        {
            // Blocks here while files are being replaced, however late it is.
            std::lock_guard lock(commit_);
            if (finished_)
                return;
        }
        std::chrono::steady_clock::time_point end;
        {
            std::lock_guard lock(endLock_);
            end = std::min(start_ + deadline_, closedBy_);
        }
        const auto now = std::chrono::steady_clock::now();
        if (now >= end)
            return GiveUp();
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - now);
        // The cast rounds down, so 0.6 ms left would be a wait of 0 and a busy loop; one more
        // makes it 1. A signal set before the wait starts is kept by the event.
        WaitForSingleObject(changed_.get(), static_cast<DWORD>(left.count()) + 1);
    }
}

void TRunGuardWin::GiveUp() noexcept {
    commit_.lock(); // never released: the process ends under it
    // A commit may have completed after Watch last looked.
    if (finished_) {
        commit_.unlock();
        return;
    }
    givenUp_ = true;
    // A note that cannot be written must not keep Ostrel from being started.
    try {
        std::chrono::milliseconds deadline;
        {
            std::lock_guard lock(endLock_);
            deadline = deadline_;
        }
        NoteInUpdaterLog("update", "the update run did not end in time (at most " +
                                       std::to_string(deadline.count()) +
                                       " ms, or 2 s after the window was closed): given up, "
                                       "nothing installed, Ostrel started");
    } catch (...) {
    }
    StartMainProgram();
    TerminateProcess(GetCurrentProcess(), 3);
}

} // namespace glimra
