#pragma once
// The application object: the hidden application window that carries the program's title
// (other programs and the window list see the program by it; the forms are owned by it and so
// stay out of the taskbar) and the message loop.
#include <string>
#include <windows.h>

#include "platform/Window.h"

namespace glimra {

class TApplication : private TWindow {
public:
    TApplication();
    ~TApplication() override;

    HWND Handle() const noexcept { return TWindow::Handle(); }
    void SetTitle(const std::string& title) { SetCaption(title); }
    // The caption of the program's own message boxes.
    std::string Title() const;
    // Runs the message loop until the main form is destroyed.
    int Run();
};

} // namespace glimra
