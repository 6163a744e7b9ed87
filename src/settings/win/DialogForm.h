#pragma once
// The frame of the program's small windows (the notices, the help, the illustrations, the title
// dialog): a fixed single border with only the close box, centred on the screen, shown modally.
// Enter and Esc work as in a dialog: a button with the identifier IDOK or IDCANCEL is pressed by
// them, and where there is none they close the window.
#include <string>
#include <windows.h>

#include "common/win/Handles.h"
#include "platform/Controls.h"
#include "platform/Window.h"

namespace glimra {

class TDialogForm : public TForm {
protected:
    struct TFrame {
        const wchar_t* className = L"";
        std::string caption;
        int clientWidth = 0; // at 96 DPI
        int clientHeight = 0;
        bool topmost = false;
    };
    TDialogForm(HWND owner, const TFrame& frame);
    ~TDialogForm() override;

    // The program's icon, 32 × 32 at 96 DPI.
    TPicture& AddProgramIcon(int id, int left, int top);
    // "닫기" (82 × 22), which closes the window; it is also the Esc key's button.
    TButton& AddExitButton(int left, int top);
    // The control that has the focus whenever the window comes to the front, until the user
    // moves it.
    void SetFirstFocus(const TControl& control) noexcept { focus_ = control.Handle(); }

    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    bool Activated(WPARAM wParam);

    TIconHolder captionIcon_;
    TIconHolder icon_;
    HWND focus_ = nullptr;
};

// Puts next on the line of previous, right after its text: one sentence in several styles made of
// labels. Call again when the window's DPI changes, since text widths do not scale exactly.
void PlaceAfter(const TControl& previous, TControl& next);

} // namespace glimra
