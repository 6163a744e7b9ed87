#pragma once
// What the engine needs of the desktop and of the program around it. The Win32 layer
// implements these over the real components; tests use fakes that record every call.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/DesktopTypes.h"

namespace glimra {

// Which process a window belongs to, in a way that survives the reuse of process ids.
struct TProcessIdentity {
    std::uint32_t processId = 0;
    std::uint64_t startTime = 0; // the system's creation time of the process
    friend bool operator==(const TProcessIdentity&, const TProcessIdentity&) = default;
};

// The window commands the engine gives; the values are the system's own.
enum class TShowCommand {
    kHide = 0,
    kShowNormal = 1,
    kShowMaximized = 3,
    kShowNoActivate = 4, // restored to its normal size, not activated
    kMinimize = 6,
    kShowInItsState = 8, // as it is (maximized stays so), not activated
};

// How a window sits on the screen, as far as a show must know.
enum class TWindowShowState { kNormal, kMaximized, kMinimized };

class TDesktopPort {
public:
    virtual ~TDesktopPort() = default;
    virtual void Refresh() = 0;
    virtual int Count() const = 0;
    virtual const TWindowEntry& Entry(int index) const = 0;
    // Fails silently for a window that is gone. Never waits for the window's program: the
    // command runs when that program next takes its messages, after the commands given to it
    // before.
    virtual void ShowWindow(WindowHandle handle, TShowCommand command) = 0;
    // Whether the window is on the screen now (as its program or an earlier command left it; a
    // command still queued for it has not counted yet).
    virtual bool IsVisible(WindowHandle handle) const = 0;
    // The visible top-level windows of other programs whose executable name `ofProgram` takes,
    // listed or not (pop-ups without a caption, owned and tool windows too), with class,
    // executable and title, in Z order from the top. Looks at no more than
    // kMaxTopLevelWindows windows, and asks each program for its name once.
    static constexpr int kMaxTopLevelWindows = 4096;
    virtual std::vector<TWindowEntry>
    VisibleWindowsOf(const std::function<bool(std::string_view exeName)>& ofProgram) = 0;
    // Puts the window in front of the others without activating it; queued like ShowWindow.
    virtual void RaiseWindow(WindowHandle handle) = 0;
    // Gives the window the keyboard focus, bringing it to the front; queued like ShowWindow.
    virtual void Activate(WindowHandle handle) = 0;
    // How the window is on the screen now, in one look (as IsVisible looks); nothing when it is
    // not on the screen.
    virtual std::optional<TWindowShowState> OnScreenAs(WindowHandle handle) const = 0;
    // Every top-level window, the frontmost first.
    virtual std::vector<WindowHandle> StackingOrder() const = 0;
    // The window that has the keyboard focus; nothing when none has.
    virtual std::optional<WindowHandle> FocusedWindow() const = 0;
    // Class and executable of one window, no title; an empty class when it is gone.
    virtual TWindowEntry Identify(WindowHandle handle) = 0;
    // Nothing when the system cannot tell where the pointer is.
    virtual std::optional<TPoint> CursorPos() const = 0;
    // Nothing for a window that is gone or whose process cannot be asked.
    virtual std::optional<TProcessIdentity> WindowProcess(WindowHandle handle) const = 0;
    virtual void OpenWebPage(const std::string& url) = 0;
    virtual void StartProgram(const std::string& path) = 0;
};

// What the system reports of other programs' top-level windows between two passes.
enum class TWindowEvent { kCreated, kShown, kRenamed, kDestroyed };
enum class TWindowState { kGone, kHidden, kVisible };

// The desktop as the new-window watcher follows it: window events, and quick looks at single
// windows. None of these waits on the window's program.
class TWindowWatchPort {
public:
    using TListener = std::function<void(TWindowEvent event, WindowHandle handle)>;
    virtual ~TWindowWatchPort() = default;
    // A listener starts the reports, an empty one stops them. Where the system reports fewer
    // kinds of event (Wine: creations only) the others never come. An event may name a window
    // that is gone since.
    virtual void Listen(TListener listener) = 0;
    // Every top-level window of other programs with its class and executable, no titles; at
    // most TDesktopPort::kMaxTopLevelWindows of them.
    virtual std::vector<TWindowEntry> TopLevelWindows() = 0;
    // Class and executable of one window, no title; an empty class when it is gone.
    virtual TWindowEntry Identify(WindowHandle handle) = 0;
    // The title the system keeps for the window; empty when it is gone.
    virtual std::string Title(WindowHandle handle) = 0;
    virtual TWindowState State(WindowHandle handle) = 0;
    // Whether the window list would take the window as it is now (title, owner, style).
    virtual bool IsListed(WindowHandle handle) = 0;
};

// The master volume, 0..100.
class TVolumePort {
public:
    virtual ~TVolumePort() = default;
    // Nothing when the level cannot be read.
    virtual std::optional<int> Volume() const = 0;
    virtual void SetVolume(int volume) = 0;
};

// The program's own windows as the engine sees them.
class TShellHostPort {
public:
    virtual ~TShellHostPort() = default;
    // The user's switch for the triggers (the tray menu's "단축키 동작").
    virtual bool HotKeyEnabled() const = 0;
    virtual void SetTrayIconActive(bool active) = 0;
    // Takes every window of the program off the screen (the settings window, the dialogs and
    // notices over it), storing the options as a close of the settings window does; a message
    // for the user waits until they are back. Nothing when they are down already.
    virtual void TakeDownOwnWindows() = 0;
    // Brings back what TakeDownOwnWindows took down, as it was. Nothing when nothing is down.
    virtual void BringBackOwnWindows() = 0;
};

// Short notices from the tray icon (balloons), for what the user must know at once.
class TNoticePort {
public:
    virtual ~TNoticePort() = default;
    virtual void ShowTrayNotice(const std::string& title, const std::string& text) = 0;
};

// The global hotkey component: an ordered list of keys, registered under their indexes.
class THotKeyPort {
public:
    virtual ~THotKeyPort() = default;
    // Throws when the index does not exist.
    virtual void Delete(int index) = 0;
    // modifiers: bit 0 Shift, bit 1 Ctrl, bit 2 Alt, bit 3 Win.
    virtual void Add(unsigned virtualKey, unsigned modifiers) = 0;
    // False when the system refused the key at index (another program holds it).
    virtual bool IsRegistered(int index) const = 0;
    // Asks the system again for every key it refused.
    virtual void RetryRefused() = 0;
};

// A handler's own timer, switched off while the handler runs.
class TTimerSwitch {
public:
    virtual ~TTimerSwitch() = default;
    virtual void SetEnabled(bool enabled) = 0;
};

} // namespace glimra
