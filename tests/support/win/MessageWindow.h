#pragma once
// A message-only window for tests: every message it receives is shown to OnMessage first, then
// handled as by any window.
#include <functional>
#include <windows.h>

namespace glimra::test {

class TMessageWindow {
public:
    explicit TMessageWindow(const wchar_t* className) {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = &Proc;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = className;
        RegisterClassW(&windowClass);
        handle_ = CreateWindowExW(0, className, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  windowClass.hInstance, nullptr);
        SetWindowLongPtrW(handle_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~TMessageWindow() { DestroyWindow(handle_); }
    TMessageWindow(const TMessageWindow&) = delete;
    TMessageWindow& operator=(const TMessageWindow&) = delete;

    HWND Handle() const noexcept { return handle_; }
    std::function<void(UINT message, WPARAM wParam)> OnMessage;

private:
    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        auto* self = reinterpret_cast<TMessageWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        if (self && self->OnMessage)
            self->OnMessage(message, wParam);
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    HWND handle_ = nullptr;
};

} // namespace glimra::test
