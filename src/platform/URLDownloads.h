#pragma once
// TURLDownload: one URL into a file of a given directory through URLDownloadToFileW, passing
// itself as the IBindStatusCallback. Each progress report goes to the download window as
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
    // progressWindow receives WM_DOWNLOADPROGRESS; may be null.
    explicit TURLDownload(HWND progressWindow, std::chrono::milliseconds stallTimeout);
    ~TURLDownload();
    TURLDownload(const TURLDownload&) = delete;
    TURLDownload& operator=(const TURLDownload&) = delete;

    std::string URL; // UTF-8
    bool Cancelled = false;
    // When set, it receives each progress report instead of the window: (maximum, progress,
    // status text, cancel answer).
    std::function<void(unsigned long, unsigned long, const std::wstring&, bool&)>
        OnDownloadProgress;

    // Downloads URL into the directory (ending with a backslash) under ExtractUrlFileName of
    // the URL. True when the transfer started, ended without an error text, was not cancelled,
    // and the server answered with a status below 400. A transfer with no progress for the
    // stall time-out is aborted and counts as failed.
    bool Download(const std::string& directory);

    const std::string& TargetPath() const { return targetPath_; }
    const std::string& ErrorText() const { return errorText_; }
    bool Started() const { return started_; }
    // The HTTP status the server answered with; 0 when none came.
    unsigned Status() const { return status_; }

private:
    class TCallback;
    friend class TCallback;
    HWND window_;
    std::chrono::milliseconds stallTimeout_;
    std::string targetPath_;
    std::string errorText_;
    bool started_ = false;
    unsigned status_ = 0;
};

} // namespace glimra
