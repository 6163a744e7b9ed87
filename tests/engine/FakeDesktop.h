#pragma once
// Fakes of the engine's ports that write every call into one event log, so a test can check
// the exact order of commands, tray switches, page openings and volume changes.
#include <functional>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/DesktopPort.h"
#include "engine/HiddenRecord.h"
#include "engine/Trigger.h"

namespace glimra::testing {

using TEvents = std::vector<std::string>;

inline const char* CommandName(TShowCommand command) {
    switch (command) {
    case TShowCommand::kHide:
        return "hide";
    case TShowCommand::kShowNormal:
        return "show-activate";
    case TShowCommand::kShowMaximized:
        return "max";
    case TShowCommand::kShowNoActivate:
        return "show";
    case TShowCommand::kMinimize:
        return "min";
    case TShowCommand::kShowInItsState:
        return "as-is";
    }
    return "?";
}

class TFakeDesktop : public TDesktopPort {
public:
    explicit TFakeDesktop(TEvents& events) : events_(events) {}
    std::vector<TWindowEntry> windows;
    // The process of each window as the system tells it now; a window not in here is gone.
    std::map<WindowHandle, TProcessIdentity> processes;
    std::optional<TPoint> cursor = TPoint{500, 500};
    int refreshes = 0;
    // Windows that are not on the screen (their programs keep them hidden); the rest are.
    std::set<WindowHandle> offScreen;
    // Windows not in here have their normal size.
    std::map<WindowHandle, TWindowShowState> states;
    // Every top-level window, the frontmost first; none known when empty.
    std::vector<WindowHandle> stacking;
    std::optional<WindowHandle> focused;
    // Windows that exist but that the window list does not take (untitled, owned).
    std::vector<TWindowEntry> unlisted;

    void Refresh() override {
        ++refreshes;
        listed_ = windows;
    }
    int Count() const override { return static_cast<int>(listed_.size()); }
    const TWindowEntry& Entry(int index) const override {
        return listed_.at(static_cast<size_t>(index));
    }
    int visibleLooks = 0;
    std::vector<TWindowEntry>
    VisibleWindowsOf(const std::function<bool(std::string_view)>& ofProgram) override {
        ++visibleLooks;
        std::vector<TWindowEntry> found;
        for (const auto* group : {&windows, &unlisted})
            for (const TWindowEntry& entry : *group)
                if (!offScreen.contains(entry.handle) && ofProgram(entry.exeName))
                    found.push_back(entry);
        return found;
    }
    // A window command that fails the way an error in a handler would.
    bool failCommands = false;
    void ShowWindow(WindowHandle handle, TShowCommand command) override {
        if (failCommands)
            throw std::runtime_error("window command failed");
        events_.push_back(std::string(CommandName(command)) + ":" + std::to_string(handle));
    }
    bool IsVisible(WindowHandle handle) const override { return !offScreen.contains(handle); }
    void RaiseWindow(WindowHandle handle) override {
        events_.push_back("top:" + std::to_string(handle));
    }
    void Activate(WindowHandle handle) override {
        events_.push_back("focus:" + std::to_string(handle));
    }
    std::optional<TWindowShowState> OnScreenAs(WindowHandle handle) const override {
        if (!IsVisible(handle))
            return std::nullopt;
        const auto found = states.find(handle);
        return found == states.end() ? TWindowShowState::kNormal : found->second;
    }
    std::vector<WindowHandle> StackingOrder() const override { return stacking; }
    std::optional<WindowHandle> FocusedWindow() const override { return focused; }
    TWindowEntry Identify(WindowHandle handle) override {
        for (const auto* list : {&windows, &unlisted})
            for (const TWindowEntry& window : *list)
                if (window.handle == handle)
                    return {handle, window.className, window.exeName, ""};
        return {handle, "", "", ""};
    }
    std::optional<TPoint> CursorPos() const override { return cursor; }
    std::optional<TProcessIdentity> WindowProcess(WindowHandle handle) const override {
        const auto found = processes.find(handle);
        return found == processes.end() ? std::nullopt : std::optional(found->second);
    }
    // Opening a page that fails the way an error in a handler would.
    bool failPages = false;
    void OpenWebPage(const std::string& url) override {
        if (failPages)
            throw std::runtime_error("the shell refused the page");
        events_.push_back("web:" + url);
    }
    void StartProgram(const std::string& path) override { events_.push_back("run:" + path); }

private:
    TEvents& events_;
    std::vector<TWindowEntry> listed_;
};

// Windows by handle as the watcher looks at them; a test changes them and reports events.
class TFakeWindowWatch : public TWindowWatchPort {
public:
    struct TWindow {
        TWindowEntry entry;
        bool visible = true;
        bool listed = true;
    };
    explicit TFakeWindowWatch(TEvents& events) : events_(events) {}
    std::map<WindowHandle, TWindow> windows;
    int stateReads = 0;

    void Add(TWindowEntry entry, bool visible = true, bool listed = true) {
        windows[entry.handle] = {entry, visible, listed};
    }
    // What the system would report, when anyone listens.
    void Report(TWindowEvent event, WindowHandle handle) {
        if (listener_)
            listener_(event, handle);
    }

    void Listen(TListener listener) override {
        events_.push_back(listener ? "listen-on" : "listen-off");
        listener_ = std::move(listener);
    }
    std::vector<TWindowEntry> TopLevelWindows() override {
        std::vector<TWindowEntry> entries;
        for (const auto& [handle, window] : windows)
            entries.push_back(Identify(handle));
        return entries;
    }
    TWindowEntry Identify(WindowHandle handle) override {
        const auto found = windows.find(handle);
        if (found == windows.end())
            return {handle, "", "", ""};
        return {handle, found->second.entry.className, found->second.entry.exeName, ""};
    }
    std::string Title(WindowHandle handle) override {
        const auto found = windows.find(handle);
        return found == windows.end() ? std::string() : found->second.entry.title;
    }
    TWindowState State(WindowHandle handle) override {
        ++stateReads;
        const auto found = windows.find(handle);
        if (found == windows.end())
            return TWindowState::kGone;
        return found->second.visible ? TWindowState::kVisible : TWindowState::kHidden;
    }
    bool IsListed(WindowHandle handle) override {
        const auto found = windows.find(handle);
        return found != windows.end() && found->second.listed;
    }

private:
    TEvents& events_;
    TListener listener_;
};

class TFakeShellHost : public TShellHostPort {
public:
    explicit TFakeShellHost(TEvents& events) : events_(events) {}
    bool hotKeyEnabled = true;
    bool HotKeyEnabled() const override { return hotKeyEnabled; }
    void SetTrayIconActive(bool active) override {
        events_.push_back(active ? "tray-on" : "tray-off");
    }
    // Runs while the pass takes our own windows down, as a message handled meanwhile would.
    std::function<void()> whileTakingDownOwnWindows;
    void TakeDownOwnWindows() override {
        events_.push_back("own-down");
        if (whileTakingDownOwnWindows)
            whileTakingDownOwnWindows();
    }
    void BringBackOwnWindows() override { events_.push_back("own-back"); }

private:
    TEvents& events_;
};

class TFakeNotices : public TNoticePort {
public:
    explicit TFakeNotices(TEvents& events) : events_(events) {}
    void ShowTrayNotice(const std::string& title, const std::string& text) override {
        events_.push_back("notice:" + title + ":" + text);
    }

private:
    TEvents& events_;
};

class TFakeVolume : public TVolumePort {
public:
    explicit TFakeVolume(TEvents& events) : events_(events) {}
    int volume = 60;
    bool readable = true;
    std::optional<int> Volume() const override {
        return readable ? std::optional<int>(volume) : std::nullopt;
    }
    void SetVolume(int value) override {
        volume = value;
        events_.push_back("volume:" + std::to_string(value));
    }

private:
    TEvents& events_;
};

// Behaves like the component: deleting an index that does not exist throws; a key that another
// program holds (heldElsewhere) is kept in the list but stays unregistered until a retry finds
// it free.
class TFakeHotKey : public THotKeyPort {
public:
    struct TKey {
        unsigned virtualKey, modifiers;
        bool operator==(const TKey&) const = default;
    };
    std::vector<TKey> keys;
    std::vector<TKey> heldElsewhere;
    int retries = 0;

    void Delete(int index) override {
        if (index < 0 || index >= static_cast<int>(keys.size()))
            throw std::out_of_range("no such hotkey");
        keys.erase(keys.begin() + index);
        registered_.erase(registered_.begin() + index);
    }
    void Add(unsigned virtualKey, unsigned modifiers) override {
        keys.push_back({virtualKey, modifiers});
        registered_.push_back(Free(keys.back()));
    }
    bool IsRegistered(int index) const override {
        return registered_.at(static_cast<size_t>(index));
    }
    void RetryRefused() override {
        ++retries;
        for (size_t i = 0; i < keys.size(); ++i)
            registered_[i] = registered_[i] || Free(keys[i]);
    }

private:
    bool Free(const TKey& key) const {
        for (const TKey& held : heldElsewhere)
            if (held == key)
                return false;
        return true;
    }
    std::vector<bool> registered_;
};

// The record kept in memory; every write and removal goes into the event log.
class TFakeHiddenRecord : public THiddenRecordStore {
public:
    explicit TFakeHiddenRecord(TEvents& events) : events_(events) {}
    std::optional<std::string> text;
    std::optional<std::string> Read() override { return text; }
    void Write(const std::string& value) override {
        text = value;
        events_.push_back("record:" + std::to_string(ParseHiddenRecord(value).size()));
    }
    void Remove() override {
        text.reset();
        events_.push_back("record-removed");
    }

private:
    TEvents& events_;
};

class TFakeTimer : public TTimerSwitch {
public:
    explicit TFakeTimer(TEvents& events, std::string name)
        : events_(events), name_(std::move(name)) {}
    void SetEnabled(bool enabled) override {
        events_.push_back(name_ + (enabled ? "-on" : "-off"));
    }

private:
    TEvents& events_;
    std::string name_;
};

inline TWindowEntry Window(WindowHandle handle, std::string exe, std::string className,
                           std::string title) {
    return {handle, std::move(className), std::move(exe), std::move(title)};
}

// A trigger over fakes that all write into one event log; fixtures derive from it.
struct TTriggerRig {
    TEngineOptions options;
    TEvents events;
    TFakeDesktop desktop{events};
    TFakeShellHost shell{events};
    TFakeVolume volume{events};
    TFakeHotKey hotKey;
    TTrigger trigger{options, desktop, volume, shell, hotKey};
};

} // namespace glimra::testing
