#include "platform/Window.h"

#include "common/win/Handles.h"
#include "common/win/WideText.h"
#include "platform/Controls.h"
#include "platform/ErrorGuard.h"
#include "platform/OwnWindows.h"
#include "platform/UiFont.h"

namespace glimra {

namespace {

constexpr UINT kDpiChangedMessage = 0x02E0; // WM_DPICHANGED, Windows 8.1 and later

int SystemDpi() {
    static const int dpi = [] {
        HDC screen = GetDC(nullptr);
        const int value = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
        if (screen)
            ReleaseDC(nullptr, screen);
        return value > 0 ? value : 96;
    }();
    return dpi;
}

// The window's own DPI where the system knows one per window (Windows 10 1607 and later);
// the system DPI elsewhere.
int WindowDpi(HWND window) {
    using TGetDpiForWindow = UINT(WINAPI*)(HWND);
    static const auto getDpiForWindow = reinterpret_cast<TGetDpiForWindow>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
    if (getDpiForWindow && window) {
        const UINT dpi = getDpiForWindow(window);
        if (dpi > 0)
            return static_cast<int>(dpi);
    }
    return SystemDpi();
}

HFONT CreateFormFont(int dpi, TFontStyle style, const wchar_t* face) {
    return CreateUiFont(12, dpi, style == TFontStyle::kBold, style == TFontStyle::kLink, face);
}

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

struct TWindow::TFonts {
    TFontHolder normal, bold, link;
};

TWindow::TWindow() = default;

TWindow::~TWindow() {
    Destroy();
}

void TWindow::Create(const TCreateParams& params) {
    RegisterClassOnce(params.className, params.icon, &WindowProc);
    fontFace_ = params.fontFace;
    const std::wstring caption = Utf8ToWide(params.caption);
    handle_ = CreateWindowExW(params.exStyle, params.className, caption.c_str(), params.style,
                              CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                              params.owner, nullptr, GetModuleHandleW(nullptr), this);
    TakeDpi(WindowDpi(handle_));
}

void TWindow::CreateChild(const wchar_t* className, TWindow& parentWindow, HWND parentHandle) {
    parentWindow_ = &parentWindow;
    RegisterClassOnce(className, nullptr, &WindowProc);
    handle_ = CreateWindowExW(WS_EX_CONTROLPARENT, className, L"",
                              WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, 0, 0, parentHandle,
                              nullptr, GetModuleHandleW(nullptr), this);
}

const TWindow& TWindow::Root() const {
    const TWindow* window = this;
    while (window->parentWindow_)
        window = window->parentWindow_;
    return *window;
}

int TWindow::Dpi() const {
    const int dpi = Root().dpi_;
    return dpi > 0 ? dpi : SystemDpi();
}

// A top-level window's fonts are made when something on it first asks for them: the windows
// that never show text (the tray host, the engine's and the hotkey's) make none, and a start
// does not look for the face among the system's fonts before the first text is drawn.
HFONT TWindow::Font(TFontStyle style) const {
    const TWindow& root = Root();
    if (!root.fonts_ && root.dpi_ > 0)
        root.fonts_ = MakeFonts(root.dpi_, root.fontFace_);
    if (!root.fonts_)
        return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    switch (style) {
    case TFontStyle::kBold:
        return root.fonts_->bold.get();
    case TFontStyle::kLink:
        return root.fonts_->link.get();
    case TFontStyle::kNormal:
        break;
    }
    return root.fonts_->normal.get();
}

std::unique_ptr<TWindow::TFonts> TWindow::MakeFonts(int dpi, const wchar_t* face) {
    auto fonts = std::make_unique<TFonts>();
    fonts->normal.reset(CreateFormFont(dpi, TFontStyle::kNormal, face));
    fonts->bold.reset(CreateFormFont(dpi, TFontStyle::kBold, face));
    fonts->link.reset(CreateFormFont(dpi, TFontStyle::kLink, face));
    return fonts;
}

void TWindow::TakeDpi(int dpi) {
    dpi_ = dpi;
    // Fonts already made are made again at the new DPI; the controls still hold the old ones
    // until they are laid out again.
    std::unique_ptr<TFonts> old = std::move(fonts_);
    if (old)
        fonts_ = MakeFonts(dpi, fontFace_);
    LayoutControls();
}

void TWindow::OnDpiChanged(int dpi, const RECT& suggested) {
    SetWindowPos(handle_, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                 suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
    TakeDpi(dpi);
    DpiChanged();
}

void TWindow::AdoptControl(std::unique_ptr<TControl> control) {
    control->Layout();
    controls_.push_back(std::move(control));
    // Frames go under everything that came after them; clipped by what lies on them, they
    // never paint over it.
    for (auto& frame : controls_)
        if (frame->StaysAtBottom())
            SetWindowPos(frame->Handle(), HWND_BOTTOM, 0, 0, 0, 0,
                         SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void TWindow::LayoutControls() {
    for (auto& control : controls_)
        control->Layout();
}

// A control's own notifications go back to the control; what it does not handle gets the
// default handling.
bool TWindow::ReflectToControl(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    switch (message) {
    case WM_COMMAND:
        if (TControl* control = TControl::FromHandle(reinterpret_cast<HWND>(lParam))) {
            control->Command(HIWORD(wParam));
            result = 0;
            return true;
        }
        return false;
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        TControl* control = header ? TControl::FromHandle(header->hwndFrom) : nullptr;
        return control && control->Notify(*header, result);
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLOREDIT: {
        TControl* control = TControl::FromHandle(reinterpret_cast<HWND>(lParam));
        HBRUSH brush = control ? control->ControlColor(reinterpret_cast<HDC>(wParam)) : nullptr;
        if (!brush)
            return false;
        result = reinterpret_cast<LRESULT>(brush);
        return true;
    }
    case WM_DRAWITEM: {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        TControl* control = item ? TControl::FromHandle(item->hwndItem) : nullptr;
        if (!control)
            return false;
        control->DrawItem(*item);
        result = TRUE;
        return true;
    }
    case WM_MEASUREITEM: {
        auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        TControl* control = item ? ControlToMeasure(*item) : nullptr;
        if (!control)
            return false;
        control->MeasureItem(*item);
        result = TRUE;
        return true;
    }
    case WM_HSCROLL:
    case WM_VSCROLL: {
        // Without a window it is this window's own scroll bar.
        TControl* control = TControl::FromHandle(reinterpret_cast<HWND>(lParam));
        if (!control)
            return false;
        control->Scroll(LOWORD(wParam), message == WM_VSCROLL);
        result = 0;
        return true;
    }
    case WM_SETCURSOR: {
        TControl* control = TControl::FromHandle(reinterpret_cast<HWND>(wParam));
        if (!control || !control->SetCursorOver())
            return false;
        result = TRUE;
        return true;
    }
    default:
        return false;
    }
}

// The question names the control by its id only. The first one comes while the control's window
// is being created, before the control is among this window's or has its handle.
TControl* TWindow::ControlToMeasure(const MEASUREITEMSTRUCT& item) const {
    if (item.CtlType == ODT_MENU)
        return nullptr;
    TControl* creating = TControl::BeingCreated();
    if (creating && &creating->Parent() == this && creating->Id() == static_cast<int>(item.CtlID))
        return creating;
    for (const auto& control : controls_)
        if (control->Id() == static_cast<int>(item.CtlID))
            return control.get();
    return nullptr;
}

void TWindow::Destroy() {
    controls_.clear();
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
    if (message == kDpiChangedMessage && !parentWindow_) {
        OnDpiChanged(LOWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
        return 0;
    }
    LRESULT reflected = 0;
    if (ReflectToControl(message, wParam, lParam, reflected))
        return reflected;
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

// While the program's windows are down, a window that comes to the front comes back with them
// instead: nothing of ours appears on a cleared screen.
void TWindow::BringToFront() {
    if (TOwnWindows::Instance().Down() && !parentWindow_) {
        TOwnWindows::Instance().KeepForShow(handle_);
        return;
    }
    if (IsIconic(handle_))
        ShowWindow(handle_, SW_RESTORE);
    ShowWindow(handle_, SW_SHOW);
    SetForegroundWindow(handle_);
    BringWindowToTop(handle_);
}

void TWindow::SetClientSizeCentred(int width, int height) {
    RECT frame{0, 0, Scale(width), Scale(height)};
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
    if (!enabled_ || !onTimer_) {
        // Its handler switched it off and is still running a message loop of its own (a modal
        // notice): the system timer goes now, not when that loop ends, or its ticks would wake
        // the thread for nothing all the while (a 1 ms timer: a hundred times a second).
        if (!enabled_ && firing_) {
            KillTimer(owner_.Handle(), id_);
            systemEnabled_ = false;
        }
        return;
    }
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

void DispatchWithDialogKeys(MSG& message) {
    // Only keys take part: the timers of the watchers arrive far too often to ask for every
    // message.
    if (message.message >= WM_KEYFIRST && message.message <= WM_KEYLAST) {
        HWND root = GetAncestor(message.hwnd, GA_ROOT);
        if (root && IsDialogMessageW(root, &message))
            return;
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
}

bool ProcessPendingMessages(std::optional<int>& quitCode) {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            quitCode = static_cast<int>(message.wParam);
            return false;
        }
        DispatchWithDialogKeys(message);
    }
    return true;
}

namespace {
// The modal loops running on this thread, one inside the other.
int& RunningModalLoops() {
    static thread_local int loops = 0;
    return loops;
}
} // namespace

void TForm::ShowModal() {
    HWND owner = GetWindow(Handle(), GW_OWNER);
    const bool ownerWasEnabled = owner && IsWindowEnabled(owner);
    if (ownerWasEnabled)
        EnableWindow(owner, FALSE);
    modal_ = true;
    modalLoop_ = ++RunningModalLoops();
    struct TLoopEnd {
        ~TLoopEnd() { --RunningModalLoops(); }
    } loopEnd;
    BringToFront();
    MSG message{};
    while (modal_ && Handle()) {
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got <= 0) {
            // The program is ending: the outer loop must see the quit message too.
            if (got == 0)
                PostQuitMessage(static_cast<int>(message.wParam));
            break;
        }
        DispatchWithDialogKeys(message);
    }
    modal_ = false;
    // The owner comes back before this form goes, so the focus returns to it.
    if (ownerWasEnabled)
        EnableWindow(owner, TRUE);
    if (Handle())
        Hide();
}

// ShowModal hides the form once its owner is enabled again, so that the focus returns to the
// owner. A form whose loop has another modal form's loop running inside it (a notice open when
// the tray menu opened the help) leaves its loop only after that one: it goes out of sight now.
void TForm::EndModal() {
    modal_ = false;
    if (modalLoop_ != RunningModalLoops())
        Hide();
}

LRESULT TForm::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CLOSE:
        if (CloseQuery()) {
            if (IsMainForm())
                DestroyWindow(Handle());
            else if (modal_)
                EndModal();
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
