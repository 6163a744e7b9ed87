#include "platform/URLDownloads.h"

#include <windows.h>
#include <urlmon.h>
#include <wininet.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>

#include "common/WebAddress.h"
#include "common/win/Handles.h"
#include "common/win/WideText.h"
#include "platform/ErrorGuard.h"
#include "platform/SystemError.h"
#include "platform/Window.h"

namespace glimra {
namespace {

// A large file on a fast line brings thousands of reports a second; the window needs a few
// hundred at most, and each one repaints and runs the message loop.
constexpr auto ReportInterval = std::chrono::milliseconds(4);

std::optional<unsigned long long> FileSize(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return std::nullopt;
    return (static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

std::string HresultText(HRESULT result) {
    char hex[16];
    wsprintfA(hex, "0x%08lX", static_cast<unsigned long>(result));
    return hex;
}

// Aborts the binding when no progress report came for the stall time-out. The download
// service does not time out a server that stops sending in the middle of the answer, and
// nothing of this object runs on the downloading thread while the service waits, so a thread
// of its own watches. Its thread ends when the transfer does.
class TStallWatchdog {
public:
    explicit TStallWatchdog(std::chrono::milliseconds stall)
        : stall_(stall), stop_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
        Progress();
        if (stall_.count() > 0)
            thread_ = std::thread([this] { Run(); });
    }
    ~TStallWatchdog() { Stop(); }
    TStallWatchdog(const TStallWatchdog&) = delete;
    TStallWatchdog& operator=(const TStallWatchdog&) = delete;

    void Progress() noexcept { lastProgress_ = Now(); }
    // The binding to abort; null once the transfer has ended.
    void SetBinding(IBinding* binding) noexcept {
        TComPtr<IBinding> held = TComPtr<IBinding>::Share(binding);
        {
            std::lock_guard lock(mutex_);
            std::swap(binding_, held);
        }
        // The old one goes out of the lock: its last release may call into the service.
    }
    void Stop() noexcept {
        SetEvent(stop_.get());
        if (thread_.joinable())
            thread_.join();
    }
    bool Fired() const noexcept { return fired_; }

private:
    static long long Now() noexcept {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

    // Waits until ms have passed or the watchdog is stopped; true when stopped.
    bool Stopped(long long ms) const noexcept {
        return WaitForSingleObject(stop_.get(), static_cast<DWORD>(ms)) == WAIT_OBJECT_0;
    }

    void Run() noexcept {
        for (;;) {
            const long long quiet = Now() - lastProgress_;
            if (quiet < stall_.count()) {
                if (Stopped(stall_.count() - quiet))
                    return;
                continue;
            }
            if (AbortBinding()) {
                fired_ = true;
                return;
            }
            // Nothing to abort before the service handed over its binding: look again soon.
            if (Stopped(50))
                return;
        }
    }

    bool AbortBinding() noexcept {
        TComPtr<IBinding> binding;
        {
            std::lock_guard lock(mutex_);
            binding = TComPtr<IBinding>::Share(binding_.get());
        }
        // Outside the lock: the service may report the end of the binding from inside Abort.
        return binding && SUCCEEDED(binding->Abort());
    }

    const std::chrono::milliseconds stall_;
    TKernelHandle stop_;
    std::atomic<long long> lastProgress_{0};
    std::atomic<bool> fired_{false};
    std::mutex mutex_;
    TComPtr<IBinding> binding_;
    std::thread thread_;
};

} // namespace

// The status callback the service calls during the transfer. The service may hold on to it and
// call it after URLDownloadToFileW has returned, so it lives on the heap, goes with its last
// reference, and after the transfer it is detached: late calls find nobody to tell.
// COM interfaces have no virtual destructor by design: an object goes by its own Release.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
class TURLDownload::TCallback final : public IBindStatusCallback, public IHttpNegotiate {
public:
    TCallback(TURLDownload& owner, TStallWatchdog& watchdog)
        : owner_(&owner), watchdog_(&watchdog) {}
    TCallback(const TCallback&) = delete;
    TCallback& operator=(const TCallback&) = delete;

    void Detach() noexcept {
        owner_ = nullptr;
        watchdog_ = nullptr;
    }
    // The largest size the service announced for the data; 0 when it never knew it.
    unsigned long Maximum() const noexcept { return maximum_; }
    // How the service ended the transfer.
    HRESULT StopResult() const noexcept { return stopResult_; }
    // A quit message met while processing the messages, to be posted again; one met already
    // stops the processing from the start.
    std::optional<int> QuitCode() const noexcept { return quitCode_; }
    void SetQuitCode(std::optional<int> code) noexcept { quitCode_ = code; }

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (!object)
            return E_POINTER;
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IBindStatusCallback))
            *object = static_cast<IBindStatusCallback*>(this);
        else if (IsEqualIID(iid, IID_IHttpNegotiate))
            *object = static_cast<IHttpNegotiate*>(this);
        else {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --refs_;
        if (left == 0)
            delete this;
        return left;
    }

    // IBindStatusCallback
    HRESULT STDMETHODCALLTYPE OnStartBinding(DWORD, IBinding* binding) override {
        if (owner_) {
            owner_->started_ = true;
            watchdog_->SetBinding(binding);
            watchdog_->Progress();
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetPriority(LONG*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnLowResource(DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnProgress(ULONG progress, ULONG maximum, ULONG statusCode,
                                         LPCWSTR statusText) override;
    HRESULT STDMETHODCALLTYPE OnStopBinding(HRESULT result, LPCWSTR error) override {
        if (!owner_)
            return S_OK;
        watchdog_->SetBinding(nullptr);
        stopResult_ = result;
        try {
            owner_->errorText_ = error ? WideToUtf8(error) : std::string();
        } catch (...) {
            owner_->errorText_ = "?"; // an error all the same
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetBindInfo(DWORD*, BINDINFO*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnDataAvailable(DWORD, DWORD, FORMATETC*, STGMEDIUM*) override {
        if (watchdog_)
            watchdog_->Progress();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnObjectAvailable(REFIID, IUnknown*) override { return S_OK; }

    // IHttpNegotiate: the one way to learn the status, as the service saves an error page like
    // any other answer.
    HRESULT STDMETHODCALLTYPE BeginningTransaction(LPCWSTR, LPCWSTR, DWORD,
                                                   LPWSTR* additionalHeaders) override {
        if (additionalHeaders)
            *additionalHeaders = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnResponse(DWORD status, LPCWSTR, LPCWSTR,
                                         LPWSTR* additionalHeaders) override {
        if (additionalHeaders)
            *additionalHeaders = nullptr;
        if (owner_)
            owner_->status_ = status;
        return S_OK;
    }

private:
    ~TCallback() = default;
    bool ReportDue(ULONG progress, ULONG maximum);
    bool Report(ULONG progress, ULONG maximum, LPCWSTR statusText);
    void ProcessMessages();

    std::atomic<ULONG> refs_{1};
    TURLDownload* owner_;
    TStallWatchdog* watchdog_;
    unsigned long maximum_ = 0;
    HRESULT stopResult_ = S_OK;
    bool reported_ = false;
    std::chrono::steady_clock::time_point lastReport_{};
    bool processing_ = false;
    std::optional<int> quitCode_;
};
#pragma GCC diagnostic pop

HRESULT TURLDownload::TCallback::OnProgress(ULONG progress, ULONG maximum, ULONG statusCode,
                                            LPCWSTR statusText) {
    if (!owner_)
        return S_OK;
    watchdog_->Progress();
    if ((statusCode == BINDSTATUS_BEGINDOWNLOADDATA || statusCode == BINDSTATUS_DOWNLOADINGDATA ||
         statusCode == BINDSTATUS_ENDDOWNLOADDATA) &&
        maximum > maximum_)
        maximum_ = maximum;
    if (ReportDue(progress, maximum)) {
        // A cancel answer holds for the rest of the transfer, as Cancelled does.
        try {
            if (Report(progress, maximum, statusText))
                owner_->Cancelled = true;
            ProcessMessages();
        } catch (...) {
            // Nothing may leave a COM callback; the transfer goes no further either.
            owner_->Cancelled = true;
        }
    }
    return owner_->Cancelled ? E_ABORT : S_OK;
}

bool TURLDownload::TCallback::ReportDue(ULONG progress, ULONG maximum) {
    const auto now = std::chrono::steady_clock::now();
    if (reported_ && progress != maximum && now - lastReport_ < ReportInterval)
        return false;
    reported_ = true;
    lastReport_ = now;
    return true;
}

// The cancel answer of the handler; a handler that fails cancels.
bool TURLDownload::TCallback::Report(ULONG progress, ULONG maximum, LPCWSTR statusText) {
    if (!owner_->OnDownloadProgress) {
        if (owner_->window_)
            SendMessageW(owner_->window_, WM_DOWNLOADPROGRESS, progress, 0);
        return false;
    }
    bool cancel = false;
    const bool ok = RunGuarded(
        [&] {
            const std::wstring text = statusText ? statusText : L"";
            owner_->OnDownloadProgress(maximum, progress, text, cancel);
        },
        [] { return std::string("download progress"); });
    return cancel || !ok;
}

// Every pending message of the thread, so the window repaints and takes input. A report that
// arrives from inside this (the service's own messages are among those dispatched) leaves the
// messages to the outer one.
void TURLDownload::TCallback::ProcessMessages() {
    if (processing_ || quitCode_)
        return;
    struct TProcessing {
        bool& flag;
        explicit TProcessing(bool& f) : flag(f) { flag = true; }
        ~TProcessing() { flag = false; }
    } processing(processing_);
    ProcessPendingMessages(quitCode_);
}

TURLDownload::TURLDownload(HWND progressWindow, std::chrono::milliseconds stallTimeout)
    : window_(progressWindow), stallTimeout_(stallTimeout) {}

TURLDownload::~TURLDownload() = default;

bool TURLDownload::Download(const std::string& directory) {
    started_ = false;
    errorText_.clear();
    failureReason_.clear();
    status_ = 0;
    targetPath_ = directory + ExtractUrlFileName(URL);
    Cancelled = false;

    const std::wstring url = Utf8ToWide(URL);
    const std::wstring target = Utf8ToWide(targetPath_);
    if (url.size() > MAX_PATH || target.size() > MAX_PATH) {
        failureReason_ = "URL or target path longer than " + std::to_string(MAX_PATH);
        return false;
    }
    // Otherwise the service may hand back a copy it kept from an earlier run.
    DeleteUrlCacheEntryW(url.c_str());

    const TComApartment com;
    TStallWatchdog watchdog(stallTimeout_);
    auto* callback = new TCallback(*this, watchdog);
    // The service's own message loop takes a quit message that waits in the queue (a peek for
    // any one message range still returns it) and drops it: it is kept here instead.
    MSG quit;
    if (PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE))
        callback->SetQuitCode(static_cast<int>(quit.wParam));
    const HRESULT result = URLDownloadToFileW(nullptr, url.c_str(), target.c_str(), 0, callback);
    callback->Detach();
    watchdog.Stop();
    const unsigned long maximum = callback->Maximum();
    const HRESULT stopResult = callback->StopResult();
    const std::optional<int> quitCode = callback->QuitCode();
    callback->Release();

    const std::optional<unsigned long long> saved = FileSize(target);
    if (!started_)
        failureReason_ = "the transfer did not start (" + HresultText(result) + ")";
    else if (Cancelled)
        failureReason_ = "cancelled";
    else if (watchdog.Fired())
        failureReason_ =
            "no progress for " + std::to_string(stallTimeout_.count()) + " ms: aborted";
    else if (!errorText_.empty())
        failureReason_ = errorText_;
    // A refused connection can end with no error text at all, only its result code.
    else if (FAILED(stopResult) || FAILED(result))
        failureReason_ =
            "the transfer failed (" + HresultText(FAILED(stopResult) ? stopResult : result) + ")";
    else if (status_ >= 400)
        failureReason_ = "the server answered with status " + std::to_string(status_);
    else if (maximum > 0 && saved.value_or(0) < maximum)
        failureReason_ = "the file ended after " + std::to_string(saved.value_or(0)) + " of " +
                         std::to_string(maximum) + " bytes";
    // What a failed transfer saved is an error page or a part of the file.
    if (!failureReason_.empty() && started_ && saved)
        DeleteFileW(target.c_str());

    if (quitCode)
        PostQuitMessage(*quitCode);
    return failureReason_.empty();
}

} // namespace glimra
