#pragma once
// The window base of the Win32 layer: one window procedure trampoline that forwards every
// message to a virtual handler inside the application-wide error guard, timers routed to
// small callbacks, and the form behaviour (close query, hide or end on close).
#include <functional>
#include <map>
#include <string>
#include <windows.h>

namespace glimra {

// Pixels at 96 DPI → pixels on this screen.
int ScaleForDpi(int pixelsAt96);

class TTimer;

class TWindow {
public:
    TWindow() = default;
    TWindow(const TWindow&) = delete;
    TWindow& operator=(const TWindow&) = delete;
    virtual ~TWindow();

    HWND Handle() const noexcept { return handle_; }
    void SetCaption(const std::string& utf8);
    void Hide();
    void BringToFront();
    // Sets the size of the client area (96-DPI pixels) and centres the window on the screen.
    void SetClientSizeCentred(int width, int height);

protected:
    struct TCreateParams {
        const wchar_t* className = L"";
        std::string caption;
        DWORD style = WS_OVERLAPPEDWINDOW;
        DWORD exStyle = 0;
        HWND owner = nullptr;
        HICON icon = nullptr;
    };
    void Create(const TCreateParams& params);
    void Destroy();
    // Every message arrives here, already inside the error guard.
    virtual LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT DefaultHandling(UINT message, WPARAM wParam, LPARAM lParam);

private:
    friend class TTimer;
    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    void DispatchTimer(UINT_PTR id);

    HWND handle_ = nullptr;
    std::map<UINT_PTR, TTimer*> timers_;
};

// A timer that belongs to a window and calls its handler on that window's thread.
class TTimer {
public:
    TTimer(TWindow& owner, UINT intervalMs, std::function<void()> onTimer);
    TTimer(const TTimer&) = delete;
    TTimer& operator=(const TTimer&) = delete;
    ~TTimer();

    void SetEnabled(bool enabled);
    bool Enabled() const noexcept { return enabled_; }

private:
    friend class TWindow;
    void Fire();
    void ApplyToSystem();

    TWindow& owner_;
    UINT_PTR id_;
    UINT interval_;
    bool enabled_ = false;
    bool systemEnabled_ = false;
    bool firing_ = false;
    std::function<void()> onTimer_;
};

// A top-level form: WM_CLOSE asks CloseQuery first; the main form then ends the message loop,
// any other form only hides. WM_QUERYENDSESSION asks EndSessionQuery, which is the close query
// unless a form must not ask the user anything while the session ends.
class TForm : public TWindow {
public:
    void Close();

protected:
    virtual bool CloseQuery() { return true; }
    virtual bool EndSessionQuery() { return CloseQuery(); }
    virtual bool IsMainForm() const { return false; }
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
};

} // namespace glimra
