#include "platform/HttpClient.h"

#include <windows.h>
#include <wininet.h>

#include <atomic>
#include <optional>

#include "common/win/Handles.h"
#include "common/win/WideText.h"
#include "platform/SystemError.h"
#include "platform/Window.h"

namespace glimra {
namespace {

// WinINet in its synchronous mode cannot be trusted with a time-out: a server that sends part
// of an answer and then falls silent holds a read until it closes the connection, whatever
// receive time-out is set, and closing the handle from elsewhere does not free the read either.
// So the request runs in WinINet's asynchronous mode and this thread waits for each step with
// its own time-out, and walks away when it runs out.
//
// Walking away leaves WinINet's worker sitting on the silent connection; it reports to the
// status callback once the server lets go, long after this request has returned. What the
// callback touches therefore lives in a reference-counted object: one reference for the
// request itself, one for every operation left pending (dropped when its completion is
// reported), and one for the request handle (dropped when the handle is reported closing,
// which is the last notification a handle ever gives). Everything WinINet may write into later
// (the buffer, the counts) lives here too.
class TRequestState {
public:
    static constexpr DWORD BufferSize = 64 * 1024;

    TRequestState()
        : done_(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
          alive_(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}
    TRequestState(const TRequestState&) = delete;
    TRequestState& operator=(const TRequestState&) = delete;

    void AddRef() noexcept { refs_.fetch_add(1); }
    void Release() noexcept {
        if (refs_.fetch_sub(1) == 1)
            delete this;
    }

    // Set when a pending operation has completed.
    HANDLE Done() const noexcept { return done_.get(); }
    // Set whenever the server shows life: connected, request sent, answer bytes received.
    HANDLE Alive() const noexcept { return alive_.get(); }

    // Called before an operation that may go pending; EndPendingSync when it did not.
    void BeginOperation() noexcept {
        ResetEvent(done_.get());
        ResetEvent(alive_.get());
        AddRef();
        pending_.fetch_add(1);
    }
    void EndPendingSync() noexcept { DropPending(); }

    DWORD_PTR Result() const noexcept { return result_.load(); }
    DWORD Error() const noexcept { return error_.load(); }
    bool Connected() const noexcept { return connected_.load(); }

    // The request handle, once WinINet named it; it then holds its reference.
    void AdoptHandle(HINTERNET handle) noexcept {
        HINTERNET none = nullptr;
        if (handle && handle_.compare_exchange_strong(none, handle))
            AddRef();
    }

    void OnStatus(HINTERNET handle, DWORD status, void* info, DWORD infoLength) noexcept;

    DWORD available = 0;
    DWORD read = 0;
    char buffer[BufferSize];

private:
    ~TRequestState() = default;
    void DropPending() noexcept {
        unsigned count = pending_.load();
        while (count > 0)
            if (pending_.compare_exchange_weak(count, count - 1)) {
                Release();
                return;
            }
    }

    std::atomic<long> refs_{1};
    std::atomic<unsigned> pending_{0};
    std::atomic<HINTERNET> handle_{nullptr};
    std::atomic<bool> handleClosed_{false};
    std::atomic<DWORD_PTR> result_{0};
    std::atomic<DWORD> error_{0};
    std::atomic<bool> connected_{false};
    TKernelHandle done_;
    TKernelHandle alive_;
};

void TRequestState::OnStatus(HINTERNET handle, DWORD status, void* info,
                             DWORD infoLength) noexcept {
    switch (status) {
    case INTERNET_STATUS_HANDLE_CREATED:
        // Windows passes an INTERNET_ASYNC_RESULT whose first member is the handle, Wine the
        // bare handle: the first pointer-sized value is the handle in both.
        if (info && infoLength >= sizeof(HINTERNET))
            AdoptHandle(*static_cast<HINTERNET*>(info));
        break;
    case INTERNET_STATUS_CONNECTED_TO_SERVER:
        connected_ = true;
        SetEvent(alive_.get());
        break;
    case INTERNET_STATUS_REQUEST_SENT:
    case INTERNET_STATUS_RESPONSE_RECEIVED:
    case INTERNET_STATUS_REDIRECT:
        SetEvent(alive_.get());
        break;
    case INTERNET_STATUS_REQUEST_COMPLETE:
        if (info && infoLength >= sizeof(INTERNET_ASYNC_RESULT)) {
            const auto* async = static_cast<INTERNET_ASYNC_RESULT*>(info);
            result_ = async->dwResult;
            error_ = async->dwError;
        }
        SetEvent(done_.get());
        DropPending(); // may be the last reference: nothing of this object after it
        return;
    case INTERNET_STATUS_HANDLE_CLOSING:
        if (handle && handle == handle_.load() && !handleClosed_.exchange(true))
            Release(); // may be the last reference
        return;
    default:
        break;
    }
}

void CALLBACK StatusCallback(HINTERNET handle, DWORD_PTR context, DWORD status, void* info,
                             DWORD infoLength) {
    // The session itself carries no context; only the request's handles report here.
    if (context)
        reinterpret_cast<TRequestState*>(context)->OnStatus(handle, status, info, infoLength);
}

// The request's own reference to its state.
class TStateRef {
public:
    TStateRef() : state_(new TRequestState) {}
    ~TStateRef() { state_->Release(); }
    TStateRef(const TStateRef&) = delete;
    TStateRef& operator=(const TStateRef&) = delete;
    TRequestState* operator->() const noexcept { return state_; }
    DWORD_PTR Context() const noexcept { return reinterpret_cast<DWORD_PTR>(state_); }

private:
    TRequestState* state_;
};

std::string InternetErrorText(DWORD code) {
    if (code >= INTERNET_ERROR_BASE && code <= INTERNET_ERROR_LAST) {
        wchar_t text[512] = {};
        DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_IGNORE_INSERTS,
                                 GetModuleHandleW(L"wininet.dll"), code, 0, text, ARRAYSIZE(text),
                                 nullptr);
        while (n > 0 && (text[n - 1] == L'\r' || text[n - 1] == L'\n' || text[n - 1] == L' '))
            --n;
        if (n > 0)
            return WideToUtf8(std::wstring_view(text, n)) + " (" + std::to_string(code) + ")";
        return "WinINet error " + std::to_string(code);
    }
    return SystemErrorText(code);
}

// Waits for the request's events, either only waiting or turning the thread's message loop
// meanwhile. A quit message met while turning it ends the turning and is posted again when the
// request is over, so the program's own loop still sees it.
class TWaiter {
public:
    enum class TResult { kDone, kAlive, kTimedOut };

    explicit TWaiter(THttpWait wait) : pump_(wait == THttpWait::kPumpMessages) {}
    ~TWaiter() {
        if (quitCode_)
            PostQuitMessage(*quitCode_);
    }
    TWaiter(const TWaiter&) = delete;
    TWaiter& operator=(const TWaiter&) = delete;

    // Which of done and alive came first within ms (done when both are set).
    TResult Wait(HANDLE done, HANDLE alive, DWORD ms) {
        const HANDLE events[] = {done, alive};
        const ULONGLONG end = GetTickCount64() + ms;
        for (;;) {
            const ULONGLONG now = GetTickCount64();
            const DWORD left = now >= end ? 0 : static_cast<DWORD>(end - now);
            // A flood of messages could keep the loop busy past the end: the end wins.
            const DWORD got =
                pump_ && left > 0
                    ? MsgWaitForMultipleObjectsEx(2, events, left, QS_ALLINPUT, MWMO_INPUTAVAILABLE)
                    : WaitForMultipleObjects(2, events, FALSE, left);
            if (got == WAIT_OBJECT_0)
                return TResult::kDone;
            if (got == WAIT_OBJECT_0 + 1)
                return TResult::kAlive;
            if (got != WAIT_OBJECT_0 + 2)
                return TResult::kTimedOut;
            PumpAll();
        }
    }

private:
    void PumpAll() {
        if (pump_ && !ProcessPendingMessages(quitCode_))
            pump_ = false;
    }

    bool pump_;
    std::optional<int> quitCode_;
};

class THttpRequest {
public:
    THttpRequest(const std::string& url, const THttpTimeouts& timeouts, THttpWait wait)
        : url_(url), timeouts_(timeouts), waiter_(wait) {}

    std::string Get() {
        OpenSession();
        Open();
        status_ = QueryStatus();
        if (status_ >= 400)
            throw THttpError(Describe("answered with status " + std::to_string(status_)), status_);
        const std::optional<unsigned long long> announced = QueryContentLength();
        std::string body = ReadBody();
        if (announced && body.size() < *announced)
            throw THttpError(Describe("the answer ended after " + std::to_string(body.size()) +
                                      " of " + std::to_string(*announced) + " bytes"),
                             status_);
        return body;
    }

    ~THttpRequest() {
        // The request before the session that holds it; closing the session also takes any
        // handle of a request abandoned before WinINet handed it over.
        request_.reset();
        session_.reset();
    }

private:
    std::string Describe(const std::string& what) const { return "GET " + url_ + ": " + what; }

    [[noreturn]] void Fail(const std::string& what, DWORD code) const {
        throw THttpError(Describe(what + ": " + InternetErrorText(code)), status_);
    }

    void OpenSession() {
        session_.reset(InternetOpenW(L"Glimra", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr,
                                     INTERNET_FLAG_ASYNC));
        if (!session_)
            Fail("no Internet session", GetLastError());
        if (InternetSetStatusCallbackW(session_.get(), &StatusCallback) ==
            INTERNET_INVALID_STATUS_CALLBACK)
            Fail("no status callback", GetLastError());
        // Where the system honours its own time-outs they end a wait sooner; the waits below
        // do not count on it.
        SetTimeoutOption(INTERNET_OPTION_CONNECT_TIMEOUT, timeouts_.connect);
        SetTimeoutOption(INTERNET_OPTION_RECEIVE_TIMEOUT, timeouts_.stall);
    }

    void SetTimeoutOption(DWORD option, std::chrono::milliseconds value) {
        DWORD ms = Milliseconds(value);
        InternetSetOptionW(session_.get(), option, &ms, sizeof(ms));
    }

    static DWORD Milliseconds(std::chrono::milliseconds value) {
        const auto count = value.count();
        return count <= 0 ? 0 : count >= INFINITE ? INFINITE - 1 : static_cast<DWORD>(count);
    }

    // Waits for the pending operation. The time allowed runs afresh whenever the server shows
    // life; before a connection stands it is the connect time-out, after it the stall time-out.
    void AwaitCompletion(const char* step) {
        for (;;) {
            const auto allowed = state_->Connected() ? timeouts_.stall : timeouts_.connect;
            const TWaiter::TResult got =
                waiter_.Wait(state_->Done(), state_->Alive(), Milliseconds(allowed));
            if (got == TWaiter::TResult::kDone)
                break;
            if (got == TWaiter::TResult::kTimedOut)
                throw THttpError(Describe(std::string(step) + ": no answer within " +
                                          std::to_string(allowed.count()) + " ms"),
                                 status_);
        }
        if (!state_->Result())
            Fail(step, state_->Error());
    }

    void Open() {
        const std::wstring url = Utf8ToWide(url_);
        const DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE |
                            INTERNET_FLAG_PRAGMA_NOCACHE | INTERNET_FLAG_NO_UI;
        state_->BeginOperation();
        HINTERNET handle =
            InternetOpenUrlW(session_.get(), url.c_str(), nullptr, 0, flags, state_.Context());
        if (!handle) {
            const DWORD error = GetLastError();
            if (error != ERROR_IO_PENDING) {
                state_->EndPendingSync();
                Fail("cannot connect", error);
            }
            AwaitCompletion("cannot connect");
            handle = reinterpret_cast<HINTERNET>(state_->Result());
        } else {
            state_->EndPendingSync();
        }
        state_->AdoptHandle(handle);
        request_.reset(handle);
    }

    unsigned QueryStatus() {
        DWORD status = 0;
        DWORD size = sizeof(status);
        if (!HttpQueryInfoW(request_.get(), HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER,
                            &status, &size, nullptr))
            Fail("no HTTP status", GetLastError());
        return status;
    }

    std::optional<unsigned long long> QueryContentLength() {
        wchar_t text[32] = {};
        DWORD size = sizeof(text);
        if (!HttpQueryInfoW(request_.get(), HTTP_QUERY_CONTENT_LENGTH, text, &size, nullptr))
            return std::nullopt;
        unsigned long long length = 0;
        const wchar_t* digit = text;
        for (; *digit >= L'0' && *digit <= L'9'; ++digit)
            length = length * 10 + static_cast<unsigned>(*digit - L'0');
        if (digit == text || *digit != L'\0')
            return std::nullopt;
        return length;
    }

    // How many bytes can be read without waiting; 0 at the end of the answer.
    DWORD AwaitAvailable() {
        for (;;) {
            state_->BeginOperation();
            if (InternetQueryDataAvailable(request_.get(), &state_->available, 0, 0)) {
                state_->EndPendingSync();
                return state_->available;
            }
            const DWORD error = GetLastError();
            if (error != ERROR_IO_PENDING) {
                state_->EndPendingSync();
                Fail("reading the answer", error);
            }
            // Data arrived (or the answer ended): asking again answers at once.
            AwaitCompletion("reading the answer");
        }
    }

    DWORD ReadAvailable(DWORD available) {
        state_->read = 0;
        state_->BeginOperation();
        if (InternetReadFile(request_.get(), state_->buffer,
                             available < TRequestState::BufferSize ? available
                                                                   : TRequestState::BufferSize,
                             &state_->read)) {
            state_->EndPendingSync();
            return state_->read;
        }
        const DWORD error = GetLastError();
        if (error != ERROR_IO_PENDING) {
            state_->EndPendingSync();
            Fail("reading the answer", error);
        }
        AwaitCompletion("reading the answer");
        return state_->read;
    }

    std::string ReadBody() {
        std::string body;
        for (;;) {
            const DWORD available = AwaitAvailable();
            if (available == 0)
                return body;
            const DWORD got = ReadAvailable(available);
            if (got == 0)
                return body;
            body.append(state_->buffer, got);
        }
    }

    std::string url_;
    THttpTimeouts timeouts_;
    TWaiter waiter_;
    TStateRef state_;
    unsigned status_ = 0;
    // Declared last: closed first, while the state is still held.
    TInternetHandle session_;
    TInternetHandle request_;
};

} // namespace

std::string HttpGet(const std::string& url, const THttpTimeouts& timeouts, THttpWait wait) {
    THttpRequest request(url, timeouts, wait);
    return request.Get();
}

} // namespace glimra
