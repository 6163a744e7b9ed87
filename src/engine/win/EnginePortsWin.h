#pragma once
// The engine's ports over the Win32 components: the window list and window commands, the
// master volume and the global hotkey. Adapters only: no rule of the engine lives here.
#include <memory>

#include "engine/DesktopPort.h"
#include "platform/DesktopWin.h"
#include "platform/SysHotKey.h"
#include "platform/VolumeController.h"
#include "platform/WinEventHook.h"
#include "platform/WinList.h"
#include "platform/Window.h"

namespace glimra {

class TWinDesktop : public TDesktopPort {
public:
    explicit TWinDesktop(TWinList& list) : list_(list) {}
    void Refresh() override { list_.Refresh(); }
    int Count() const override { return list_.Count(); }
    const TWindowEntry& Entry(int index) const override { return list_.Entry(index); }
    void ShowWindow(WindowHandle handle, TShowCommand command) override;
    bool IsVisible(WindowHandle handle) const override {
        return WindowVisibility(handle) == TWindowVisibility::kVisible;
    }
    std::vector<TWindowEntry>
    VisibleWindowsOf(const std::function<bool(std::string_view)>& ofProgram) override {
        return list_.VisibleWindowsOf(kMaxTopLevelWindows, ofProgram);
    }
    void RaiseWindow(WindowHandle handle) override;
    void Activate(WindowHandle handle) override;
    std::optional<TWindowShowState> OnScreenAs(WindowHandle handle) const override;
    std::vector<WindowHandle> StackingOrder() const override;
    std::optional<WindowHandle> FocusedWindow() const override;
    TWindowEntry Identify(WindowHandle handle) override;
    std::optional<TPoint> CursorPos() const override;
    std::optional<TProcessIdentity> WindowProcess(WindowHandle handle) const override;
    void OpenWebPage(const std::string& url) override;
    void StartProgram(const std::string& path) override;

private:
    TWinList& list_;
};

// Window events through two hooks: creation, destruction and showing, and title changes (the
// events between them, such as every move of the pointer, are left out).
class TWinWindowWatch : public TWindowWatchPort {
public:
    explicit TWinWindowWatch(TWinList& list) : list_(list) {}
    void Listen(TListener listener) override;
    std::vector<TWindowEntry> TopLevelWindows() override;
    TWindowEntry Identify(WindowHandle handle) override;
    std::string Title(WindowHandle handle) override;
    TWindowState State(WindowHandle handle) override;
    bool IsListed(WindowHandle handle) override;

private:
    void Report(DWORD event, HWND window);

    TWinList& list_;
    TListener listener_;
    std::unique_ptr<TWinEventHook> lifeHook_;
    std::unique_ptr<TWinEventHook> nameHook_;
};

// The master volume. The system's is opened when a hide first asks for it, not at start: the
// audio stack starts threads and loads libraries of its own, which a program that waits all day
// should not hold for a switch that may never be on.
class TWinVolume : public TVolumePort {
public:
    TWinVolume() = default;
    // A given controller; tests play a sound device of their own through it.
    explicit TWinVolume(TssVolumeController& controller) : given_(&controller) {}
    std::optional<int> Volume() const override { return Controller().Volume(); }
    void SetVolume(int volume) override { Controller().SetVolume(volume); }
    bool Opened() const noexcept { return given_ || opened_; }

private:
    TssVolumeController& Controller() const {
        if (given_)
            return *given_;
        if (!opened_)
            opened_ = std::make_unique<TssVolumeController>();
        return *opened_;
    }

    TssVolumeController* given_ = nullptr;
    mutable std::unique_ptr<TssVolumeController> opened_;
};

class TWinHotKey : public THotKeyPort {
public:
    explicit TWinHotKey(TSysHotKey& hotKey) : hotKey_(hotKey) {}
    void Delete(int index) override { hotKey_.Delete(index); }
    void Add(unsigned virtualKey, unsigned modifiers) override {
        hotKey_.Add(virtualKey, modifiers);
    }
    bool IsRegistered(int index) const override { return hotKey_.IsRegistered(index); }
    void RetryRefused() override { hotKey_.RetryRefused(); }

private:
    TSysHotKey& hotKey_;
};

class TTimerSwitchOf : public TTimerSwitch {
public:
    explicit TTimerSwitchOf(TTimer& timer) : timer_(timer) {}
    void SetEnabled(bool enabled) override { timer_.SetEnabled(enabled); }

private:
    TTimer& timer_;
};

} // namespace glimra
