#pragma once
// TURLDownload: one URL into a file of a given directory through URLDownloadToFileW, with a
// status callback of its own. Each progress report goes to the download window as
// WM_DOWNLOADPROGRESS (sent, at a bounded rate), and the thread's pending messages are processed
// so that the window stays responsive while the transfer blocks the thread.
#include <chrono>
#include <functional>
#include <string>
#include <windows.h>

namespace glimra {

inline constexpr UINT WM_DOWNLOADPROGRESS = WM_USER + 1000; // 2024; WParam: bytes so far

class TURLDownload {
public:
    // progressWindow receives WM_DOWNLOADPROGRESS; may be null. A stall time-out of 0 or less
    // sets no limit.
    explicit TURLDownload(HWND progressWindow, std::chrono::milliseconds stallTimeout);
    ~TURLDownload();
    TURLDownload(const TURLDownload&) = delete;
    TURLDownload& operator=(const TURLDownload&) = delete;

    std::string URL; // UTF-8
    bool Cancelled = false;
    // When set, it receives the progress reports instead of the window: (maximum, progress,
    // status text, cancel answer). A cancel answer sets Cancelled. It runs inside the
    // application's error guard; an error that escapes it cancels the transfer as well.
    std::function<void(unsigned long, unsigned long, const std::wstring&, bool&)>
        OnDownloadProgress;

    // Downloads URL into the directory (ending with a backslash) under ExtractUrlFileName of
    // the URL. True when the transfer started, ended without an error text and without a
    // failure code (a refused connection can end with a code alone), was not cancelled, the
    // server answered with a status below 400, and the file is as long as the server
    // announced. A transfer with no progress report for the stall time-out is aborted and
    // counts as failed. A failed transfer that had started removes what it saved (an error
    // page, a part of the file), so no file is left that looks like the one asked for.
    // A URL or target path longer than MAX_PATH (260) UTF-16 units is not tried: false.
    //
    // Reports reach the window or OnDownloadProgress at most once every few milliseconds; the
    // first report and a report of the whole size (progress equal to the maximum) always do.
    // Cancelled is looked at on every report. Processing the messages stops at a quit
    // message, which is posted again when the transfer has ended.
    bool Download(const std::string& directory);

    const std::string& TargetPath() const { return targetPath_; }
    // The error text the download service gave when the transfer ended; empty when it gave none.
    const std::string& ErrorText() const { return errorText_; }
    bool Started() const { return started_; }
    // The HTTP status the server answered with; 0 when none came.
    unsigned Status() const { return status_; }
    // Why the last Download returned false, in words for a log; empty after a success.
    const std::string& FailureReason() const { return failureReason_; }

private:
    class TCallback;
    friend class TCallback;
    HWND window_;
    std::chrono::milliseconds stallTimeout_;
    std::string targetPath_;
    std::string errorText_;
    std::string failureReason_;
    bool started_ = false;
    unsigned status_ = 0;
};

} // namespace glimra
