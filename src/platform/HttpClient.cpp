#include "platform/HttpClient.h"

#include <windows.h>
#include <wininet.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <thread>

#include "common/RateFloor.h"
#include "common/WebAddress.h"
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
//
// Such a worker, or the thread that closes the handles, is still inside WinINet when the
// process ends only if the process ends before the server lets go. Ending then kills it where
// it stands, perhaps holding a lock of the heap or of WinINet, and the DLL detach that follows
// waits on that lock for ever: the process prints its last line and never goes. So every state
// is counted until its last reference goes, which is after the last notification WinINet gives
// it, and so is a thread that closes handles until it is done; the end of the process waits
// for the count to reach zero (AwaitAbandonedRequests).
std::atomic<int> g_liveStates{0};

void WaitForAbandonedRequestsAtExit() {
    // A test or a tool that ended without saying so: the servers it walked away from have
    // usually let go by the time it ends, and the usual exit is then safe.
    AwaitAbandonedRequests(std::chrono::seconds(5));
}

void CountState() {
    static const bool registered = std::atexit(&WaitForAbandonedRequestsAtExit) == 0;
    (void)registered;
    g_liveStates.fetch_add(1);
}

class TRequestState {
public:
    static constexpr DWORD BufferSize = 64 * 1024;

    TRequestState()
        : done_(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
          alive_(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {
        CountState();
    }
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
    ~TRequestState() { g_liveStates.fetch_sub(1); }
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
    enum class TResult { kDone, kAlive, kTimedOut, kCancelled };

    TWaiter(THttpWait wait, const std::function<bool()>& cancelled)
        : pump_(wait == THttpWait::kPumpMessages), cancelled_(cancelled) {}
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
            if (Cancelled())
                return TResult::kCancelled;
        }
    }

    bool Cancelled() const { return cancelled_ && cancelled_(); }

private:
    void PumpAll() {
        if (pump_ && !ProcessPendingMessages(quitCode_))
            pump_ = false;
    }

    bool pump_;
    const std::function<bool()>& cancelled_;
    std::optional<int> quitCode_;
};

bool IsRedirect(unsigned status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

std::string Bytes(uint64_t count) {
    return std::to_string(count) + " bytes";
}

// One hop of a request: the answer of one URL, or where it redirects to.
class THttpRequest {
public:
    THttpRequest(const std::string& url, const THttpTimeouts& timeouts, THttpWait wait,
                 const THttpLimits& limits, ULONGLONG deadline, const THttpStream& stream)
        : url_(url), timeouts_(timeouts), limits_(limits), deadline_(deadline), stream_(stream),
          waiter_(wait, stream.cancelled) {}

    // The address a redirect points to, or nothing when the body went to the sink.
    std::optional<std::string> Fetch() {
        OpenSession();
        Open();
        status_ = QueryStatus();
        if (IsRedirect(status_))
            return RedirectTarget();
        if (status_ >= 400)
            throw THttpError(Describe("answered with status " + std::to_string(status_)), status_);
        const std::optional<unsigned long long> announced = QueryContentLength();
        announced_ = announced;
        if (announced && *announced > limits_.maxBytes)
            throw THttpError(Describe("announces " + Bytes(*announced) + ", more than the " +
                                      Bytes(limits_.maxBytes) + " allowed"),
                             status_);
        ReadBody();
        if (announced && received_ < *announced)
            throw THttpError(Describe("the answer ended after " + std::to_string(received_) +
                                      " of " + Bytes(*announced)),
                             status_);
        return std::nullopt;
    }

    uint64_t Received() const noexcept { return received_; }

    ~THttpRequest() {
        if (complete_) {
            CloseHandles(std::move(request_), std::move(session_));
            return;
        }
        // Closing a request whose announced body is not all read makes WinINet read the rest
        // first, for as long as the server keeps sending: a server announcing a length it never
        // reaches would hold this thread for good. The handles close on a thread of their own;
        // the state they report to is reference-counted for just this.
        // The thread counts as a state of its own until its last call into WinINet is over.
        g_liveStates.fetch_add(1);
        std::thread(
            [](TInternetHandle request, TInternetHandle session) {
                CloseHandles(std::move(request), std::move(session));
                g_liveStates.fetch_sub(1);
            },
            std::move(request_), std::move(session_))
            .detach();
    }

private:
    std::string Describe(const std::string& what) const {
        return "GET " + AddressForLog(url_) + ": " + what;
    }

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

    // The request before the session that holds it; closing the session also takes any
    // handle of a request abandoned before WinINet handed it over.
    static void CloseHandles(TInternetHandle request, TInternetHandle session) noexcept {
        request.reset();
        session.reset();
    }

    ULONGLONG Left() const noexcept {
        const ULONGLONG now = GetTickCount64();
        return now >= deadline_ ? 0 : deadline_ - now;
    }

    [[noreturn]] void FailDeadline() const {
        throw THttpError(Describe("not done within the " + std::to_string(WholeMs()) +
                                  " ms the whole request may take"),
                         status_);
    }

    long long WholeMs() const noexcept {
        return limits_.whole.count() > 0 ? limits_.whole.count()
                                         : (timeouts_.connect + timeouts_.stall).count();
    }

    void CheckDeadlineAndCancel() const {
        if (Left() == 0)
            FailDeadline();
        if (waiter_.Cancelled())
            throw THttpError(Describe("cancelled"), status_);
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
    // life; before a connection stands it is the connect time-out, after it the stall time-out;
    // and never past the whole request's deadline.
    void AwaitCompletion(const char* step) {
        for (;;) {
            const auto allowed = state_->Connected() ? timeouts_.stall : timeouts_.connect;
            const ULONGLONG left = Left();
            const bool deadlineFirst = left <= static_cast<ULONGLONG>(Milliseconds(allowed));
            const TWaiter::TResult got =
                waiter_.Wait(state_->Done(), state_->Alive(),
                             deadlineFirst ? static_cast<DWORD>(left) : Milliseconds(allowed));
            if (got == TWaiter::TResult::kDone)
                break;
            if (got == TWaiter::TResult::kCancelled)
                throw THttpError(Describe(std::string(step) + ": cancelled"), status_);
            if (got == TWaiter::TResult::kTimedOut && deadlineFirst)
                FailDeadline();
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
        // Redirects are followed by hand, so that their number and scheme can be held.
        const DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE |
                            INTERNET_FLAG_PRAGMA_NOCACHE | INTERNET_FLAG_NO_UI |
                            INTERNET_FLAG_NO_AUTO_REDIRECT;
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

    // The redirect's target, made absolute against this request's address.
    std::string RedirectTarget() {
        wchar_t location[2048] = {};
        DWORD size = sizeof(location) - sizeof(wchar_t);
        if (!HttpQueryInfoW(request_.get(), HTTP_QUERY_LOCATION, location, &size, nullptr))
            throw THttpError(Describe("redirects without a usable Location"), status_);
        const std::wstring base = Utf8ToWide(url_);
        wchar_t combined[2048] = {};
        DWORD length = ARRAYSIZE(combined);
        if (!InternetCombineUrlW(base.c_str(), location, combined, &length, ICU_NO_ENCODE))
            throw THttpError(Describe("redirects to an address that cannot be read"), status_);
        return WideToUtf8(std::wstring_view(combined, length));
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

    static std::chrono::milliseconds Now() noexcept {
        return std::chrono::milliseconds(GetTickCount64());
    }

    void CheckFloor(TRateFloor& floor) const {
        if (floor.Holds(received_, Now()))
            return;
        throw THttpError(Describe("slower than the floor of " +
                                  std::to_string(limits_.floorBytesPerSecond) +
                                  " bytes/s: " + Bytes(floor.LastWindowBytes()) + " in the last " +
                                  std::to_string(limits_.floorWindow.count()) + " ms, " +
                                  std::to_string(floor.WindowBytes()) + " needed"),
                         status_);
    }

    void ReadBody() {
        TRateFloor floor(limits_.floorBytesPerSecond, limits_.floorWindow, Now());
        for (;;) {
            CheckDeadlineAndCancel();
            const DWORD available = AwaitAvailable();
            if (available == 0)
                break;
            const DWORD got = ReadAvailable(available);
            if (got == 0)
                break;
            if (got > limits_.maxBytes - received_)
                throw THttpError(
                    Describe("the body goes on past the " + Bytes(limits_.maxBytes) + " allowed"),
                    status_);
            received_ += got;
            stream_.sink(std::string_view(state_->buffer, got));
            // The last piece ends the answer, however slow it was.
            if (!announced_ || received_ < *announced_)
                CheckFloor(floor);
        }
        complete_ = true;
    }

    std::string url_;
    THttpTimeouts timeouts_;
    THttpLimits limits_;
    ULONGLONG deadline_;
    const THttpStream& stream_;
    TWaiter waiter_;
    TStateRef state_;
    unsigned status_ = 0;
    uint64_t received_ = 0;
    std::optional<unsigned long long> announced_; // the Content-Length, when one came
    bool complete_ = false;                       // the whole body was read
    // Declared last: closed first, while the state is still held.
    TInternetHandle session_;
    TInternetHandle request_;
};

bool IsWebScheme(const std::string& url) {
    const std::wstring wide = Utf8ToWide(url);
    URL_COMPONENTSW parts{};
    parts.dwStructSize = sizeof(parts);
    parts.dwSchemeLength = 1; // asks for the scheme without copying anything
    if (!InternetCrackUrlW(wide.c_str(), static_cast<DWORD>(wide.size()), 0, &parts))
        return false;
    return parts.nScheme == INTERNET_SCHEME_HTTP || parts.nScheme == INTERNET_SCHEME_HTTPS;
}

} // namespace

uint64_t HttpGetInto(const std::string& url, const THttpTimeouts& timeouts, THttpWait wait,
                     const THttpLimits& limits, const THttpStream& stream) {
    const auto whole = limits.whole.count() > 0 ? limits.whole : timeouts.connect + timeouts.stall;
    const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(whole.count());
    std::string current = url;
    for (unsigned redirects = 0;; ++redirects) {
        if (!IsWebScheme(current))
            throw THttpError("GET " + AddressForLog(current) + ": not an http or https address", 0);
        THttpRequest request(current, timeouts, wait, limits, deadline, stream);
        const std::optional<std::string> target = request.Fetch();
        if (!target)
            return request.Received();
        if (redirects == limits.maxRedirects)
            throw THttpError("GET " + AddressForLog(url) + ": more than " +
                                 std::to_string(limits.maxRedirects) + " redirects",
                             0);
        current = *target;
    }
}

bool AwaitAbandonedRequests(std::chrono::milliseconds time) {
    const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(time.count());
    while (g_liveStates.load() > 0) {
        if (GetTickCount64() >= end)
            return false;
        Sleep(10);
    }
    return true;
}

void EndProcessAfterRequests(int code, std::chrono::milliseconds time) {
    if (AwaitAbandonedRequests(time))
        std::exit(code);
    // What the usual exit would have written out, and nothing that could wait on a lock.
    std::fflush(nullptr);
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(code));
    std::abort(); // not reached: the call ends the process, this thread included
}

std::string HttpGet(const std::string& url, const THttpTimeouts& timeouts, THttpWait wait,
                    const THttpLimits& limits) {
    std::string body;
    THttpStream stream;
    stream.sink = [&body](std::string_view piece) { body.append(piece); };
    HttpGetInto(url, timeouts, wait, limits, stream);
    return body;
}

} // namespace glimra
