#pragma once
// The window base of the Win32 layer: one window procedure trampoline that forwards every
// message to a virtual handler inside the application-wide error guard, timers routed to
// small callbacks, child controls that the window owns and hands their own notifications back
// to, and the form behaviour (close query, hide or end on close, modal showing).
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include <windows.h>

namespace glimra {

// Pixels at 96 DPI → pixels at dpi.
inline int ScaleForDpi(int pixelsAt96, int dpi) {
    return MulDiv(pixelsAt96, dpi, 96);
}

class TTimer;
class TControl;

// How a control's text is drawn; the top-level window keeps one font of each at its DPI.
enum class TFontStyle { kNormal, kBold, kLink };

class TWindow {
public:
    TWindow();
    TWindow(const TWindow&) = delete;
    TWindow& operator=(const TWindow&) = delete;
    virtual ~TWindow();

    HWND Handle() const noexcept { return handle_; }
    void SetCaption(const std::string& utf8);
    void Hide();
    void BringToFront();
    // Sets the size of the client area (96-DPI pixels) and centres the window on the screen.
    void SetClientSizeCentred(int width, int height);

    // The DPI of the top-level window this one belongs to, and its fonts at that DPI.
    int Dpi() const;
    HFONT Font(TFontStyle style) const;
    int Scale(int pixelsAt96) const { return ScaleForDpi(pixelsAt96, Dpi()); }

    // Creates a control on this window; the window owns it for its life.
    template <class Control, class... Args> Control& Add(Args&&... args) {
        auto control = std::make_unique<Control>(*this, std::forward<Args>(args)...);
        Control& added = *control;
        AdoptControl(std::move(control));
        return added;
    }
    // Places every control again and gives it the current font (after a DPI change).
    void LayoutControls();

protected:
    struct TCreateParams {
        const wchar_t* className = L"";
        std::string caption;
        DWORD style = WS_OVERLAPPEDWINDOW;
        DWORD exStyle = 0;
        HWND owner = nullptr;
        HICON icon = nullptr;
        // The face of the window's fonts; the UI face when null.
        const wchar_t* fontFace = nullptr;
    };
    void Create(const TCreateParams& params);
    // A child window that hosts controls (a page, a panel) inside parent.
    void CreateChild(const wchar_t* className, TWindow& parentWindow, HWND parentHandle);
    void Destroy();
    // Every message arrives here, already inside the error guard.
    virtual LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT DefaultHandling(UINT message, WPARAM wParam, LPARAM lParam);
    // The DPI changed (top-level windows only); the controls are already placed again.
    virtual void DpiChanged() {}

private:
    friend class TTimer;
    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    void DispatchTimer(UINT_PTR id);
    void AdoptControl(std::unique_ptr<TControl> control);
    bool ReflectToControl(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
    TControl* ControlToMeasure(const MEASUREITEMSTRUCT& item) const;
    const TWindow& Root() const;
    void TakeDpi(int dpi);
    void OnDpiChanged(int dpi, const RECT& suggested);

    struct TFonts;
    static std::unique_ptr<TFonts> MakeFonts(int dpi, const wchar_t* face);
    HWND handle_ = nullptr;
    TWindow* parentWindow_ = nullptr;
    int dpi_ = 0;
    const wchar_t* fontFace_ = nullptr;
    mutable std::unique_ptr<TFonts> fonts_; // made when first asked for (see Font)
    std::map<UINT_PTR, TTimer*> timers_;
    std::vector<std::unique_ptr<TControl>> controls_;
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
    // Shows the form and runs a message loop until it closes; the owner is disabled meanwhile.
    void ShowModal();

protected:
    virtual bool CloseQuery() { return true; }
    virtual bool EndSessionQuery() { return CloseQuery(); }
    virtual bool IsMainForm() const { return false; }
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void EndModal();

    bool modal_ = false;
    int modalLoop_ = 0; // how many modal loops ran, this one's included, when it started
};

// Dispatches one message of a message loop, with Tab, arrow and accelerator keys handled for
// the window that has the focus.
void DispatchWithDialogKeys(MSG& message);

// Dispatches every message waiting in the thread's queue, for a wait that must keep the windows
// working. A quit message stops it: its code goes to quitCode, for the caller to post again once
// its wait is over (a nested loop that swallowed it would keep the program from ending), and
// false is returned.
bool ProcessPendingMessages(std::optional<int>& quitCode);

} // namespace glimra
