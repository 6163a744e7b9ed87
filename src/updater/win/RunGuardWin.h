#pragma once
// The deadline of a whole update run and its log. A thread of its own watches the clock, since
// the run's own thread may be held inside a system call that does not come back: when the
// deadline passes (or soon after the download window is closed) the run is given up, unless it
// is replacing the installed files, which is waited for. Giving up notes it in the log, starts
// Ostrel and ends the process at once: nothing of the abandoned run can touch anything after.
#include <chrono>
#include <mutex>
#include <string>
#include <thread>

#include "common/win/Handles.h"
#include "updater/UpdateRun.h"

namespace glimra {

class TRunGuardWin : public TRunWatch {
public:
    explicit TRunGuardWin(std::chrono::milliseconds deadline);
    ~TRunGuardWin() override;
    TRunGuardWin(const TRunGuardWin&) = delete;
    TRunGuardWin& operator=(const TRunGuardWin&) = delete;

    // In the updater's log.
    void Note(const std::string& reason) override;
    bool BeginCommit() override;
    void EndCommit() override;
    // The deadline moves out by the bytes' time at the floor rate.
    void ReleaseSize(uint64_t bytes) override;

    // The run's end is in the caller's hands now (no update due, a message to the user, the
    // outcome acted on): the deadline no longer applies.
    void Finish();
    // The run may take this much longer at most, if its deadline is not sooner.
    void GiveUpWithin(std::chrono::milliseconds time);

private:
    void Watch() noexcept;
    void GiveUp() noexcept;

    std::chrono::steady_clock::time_point start_;
    std::mutex endLock_;
    std::chrono::milliseconds deadline_; // under endLock_
    // The window was closed: the run ends by then, whatever its deadline. Under endLock_.
    std::chrono::steady_clock::time_point closedBy_ = std::chrono::steady_clock::time_point::max();
    TKernelHandle changed_; // the end moved, or the run finished
    // Held from BeginCommit to EndCommit, and for good by a guard that gives up.
    std::mutex commit_;
    bool finished_ = false; // under commit_
    bool givenUp_ = false;  // under commit_
    std::thread thread_;
};

} // namespace glimra
