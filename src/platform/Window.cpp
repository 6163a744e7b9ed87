#include "platform/Window.h"

#include "common/win/WideText.h"
#include "platform/ErrorGuard.h"

namespace glimra {

namespace {

void RegisterClassOnce(const wchar_t* className, HICON icon, WNDPROC procedure) {
    WNDCLASSEXW existing{};
    existing.cbSize = sizeof(existing);
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    if (GetClassInfoExW(instance, className, &existing))
        return;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = procedure;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)); // IDC_ARROW
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.hIcon = icon;
    wc.lpszClassName = className;
    RegisterClassExW(&wc);
}

// Where an error came from, for whoever reads the log: the window's class and the message, and
// for a timer its identifier.
std::string DescribeHandler(HWND hwnd, UINT message, WPARAM wParam) {
    wchar_t className[64] = {};
    GetClassNameW(hwnd, className, 64);
    std::string where = WideToUtf8(className) + " message " + std::to_string(message);
    if (message == WM_TIMER)
        where += " (timer " + std::to_string(wParam) + ")";
    return where;
}

} // namespace

int ScaleForDpi(int pixelsAt96) {
    static const int dpi = [] {
        HDC screen = GetDC(nullptr);
        const int value = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
        if (screen)
            ReleaseDC(nullptr, screen);
        return value > 0 ? value : 96;
    }();
    return MulDiv(pixelsAt96, dpi, 96);
}

TWindow::~TWindow() {
    Destroy();
}

void TWindow::Create(const TCreateParams& params) {
    RegisterClassOnce(params.className, params.icon, &WindowProc);
    const std::wstring caption = Utf8ToWide(params.caption);
    handle_ = CreateWindowExW(params.exStyle, params.className, caption.c_str(), params.style,
                              CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                              params.owner, nullptr, GetModuleHandleW(nullptr), this);
}

void TWindow::Destroy() {
    if (handle_) {
        // Detach first: a destructor must not receive the messages of its own destruction.
        HWND h = handle_;
        SetWindowLongPtrW(h, GWLP_USERDATA, 0);
        handle_ = nullptr;
        DestroyWindow(h);
    }
}

LRESULT CALLBACK TWindow::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        auto* owner = static_cast<TWindow*>(create->lpCreateParams);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(owner));
        owner->handle_ = hwnd;
    }
    auto* self = reinterpret_cast<TWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!self)
        return DefWindowProcW(hwnd, message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        self->handle_ = nullptr;
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    LRESULT result = 0;
    RunGuarded([&] { result = self->HandleMessage(message, wParam, lParam); },
               [&] { return DescribeHandler(hwnd, message, wParam); });
    return result;
}

LRESULT TWindow::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_TIMER) {
        DispatchTimer(wParam);
        return 0;
    }
    return DefaultHandling(message, wParam, lParam);
}

LRESULT TWindow::DefaultHandling(UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(handle_, message, wParam, lParam);
}

void TWindow::DispatchTimer(UINT_PTR id) {
    auto found = timers_.find(id);
    if (found != timers_.end())
        found->second->Fire();
}

void TWindow::SetCaption(const std::string& utf8) {
    SetWindowTextW(handle_, Utf8ToWide(utf8).c_str());
}

void TWindow::Hide() {
    ShowWindow(handle_, SW_HIDE);
}

void TWindow::BringToFront() {
    if (IsIconic(handle_))
        ShowWindow(handle_, SW_RESTORE);
    ShowWindow(handle_, SW_SHOW);
    SetForegroundWindow(handle_);
    BringWindowToTop(handle_);
}

void TWindow::SetClientSizeCentred(int width, int height) {
    RECT frame{0, 0, ScaleForDpi(width), ScaleForDpi(height)};
    AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrW(handle_, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongPtrW(handle_, GWL_EXSTYLE)));
    const int w = frame.right - frame.left;
    const int h = frame.bottom - frame.top;
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    const int x = work.left + (work.right - work.left - w) / 2;
    const int y = work.top + (work.bottom - work.top - h) / 2;
    SetWindowPos(handle_, nullptr, x, y, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
}

namespace {
UINT_PTR NextTimerId() {
    static UINT_PTR last = 0;
    return ++last;
}
} // namespace

TTimer::TTimer(TWindow& owner, UINT intervalMs, std::function<void()> onTimer)
    : owner_(owner), id_(NextTimerId()), interval_(intervalMs), onTimer_(std::move(onTimer)) {
    owner_.timers_[id_] = this;
}

TTimer::~TTimer() {
    SetEnabled(false);
    owner_.timers_.erase(id_);
}

void TTimer::SetEnabled(bool enabled) {
    if (enabled == enabled_)
        return;
    enabled_ = enabled;
    // Inside its own handler the change waits until the handler returns (see Fire).
    if (!firing_)
        ApplyToSystem();
}

void TTimer::ApplyToSystem() {
    if (!owner_.Handle() || systemEnabled_ == enabled_)
        return;
    if (enabled_)
        SetTimer(owner_.Handle(), id_, interval_, nullptr);
    else
        KillTimer(owner_.Handle(), id_);
    systemEnabled_ = enabled_;
}

void TTimer::Fire() {
    // A WM_TIMER already queued when the timer was switched off is not an event.
    if (!enabled_ || !onTimer_)
        return;
    // A handler that switches its timer off while it runs and on again at its end leaves the
    // system timer as it was: the same events, without two system calls on every tick.
    struct TFiring {
        TTimer& timer;
        explicit TFiring(TTimer& t) : timer(t) { timer.firing_ = true; }
        ~TFiring() {
            timer.firing_ = false;
            timer.ApplyToSystem();
        }
    } firing(*this);
    onTimer_();
}

void TForm::Close() {
    PostMessageW(Handle(), WM_CLOSE, 0, 0);
}

LRESULT TForm::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CLOSE:
        if (CloseQuery()) {
            if (IsMainForm())
                DestroyWindow(Handle());
            else
                Hide();
        }
        return 0;
    case WM_QUERYENDSESSION: {
        // A close query that fails (a save that could not be written) must not hold up the
        // end of the user's session: the error is dropped and the end allowed.
        bool allow = true;
        RunGuarded([&] { allow = EndSessionQuery(); },
                   [&] { return DescribeHandler(Handle(), message, wParam) + " close query"; });
        return allow ? TRUE : FALSE;
    }
    case WM_DESTROY:
        if (IsMainForm())
            PostQuitMessage(0);
        return 0;
    default:
        return TWindow::HandleMessage(message, wParam, lParam);
    }
}

} // namespace glimra
