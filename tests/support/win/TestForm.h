#pragma once
// A real top-level window for the tests and benchmarks whose controls need a parent window.
#include <string>
#include <windows.h>

#include "platform/Window.h"

namespace glimra::test {

class TTestForm : public TForm {
public:
    // Created hidden, at the system's default place and size.
    TTestForm(const wchar_t* className, const std::string& caption) {
        TCreateParams params;
        params.className = className;
        params.caption = caption;
        Create(params);
    }
    // Given a client area of width × height (96-DPI pixels), centred, shown without taking the
    // focus and painted once.
    TTestForm(const wchar_t* className, const std::string& caption, int width, int height)
        : TTestForm(className, caption) {
        SetClientSizeCentred(width, height);
        ShowWindow(Handle(), SW_SHOWNOACTIVATE);
        UpdateWindow(Handle());
    }

    // What the system sends when the window moves to a screen of another DPI.
    void ChangeDpi(int dpi) {
        RECT place{};
        GetWindowRect(Handle(), &place);
        SendMessageW(Handle(), 0x02E0 /* WM_DPICHANGED */, MAKEWPARAM(dpi, dpi),
                     reinterpret_cast<LPARAM>(&place));
    }
};

} // namespace glimra::test
