#pragma once
// The two illustration windows that the settings window's "설명보기" labels open: what a window
// title is, and how the mouse-corner trigger works. Each is created for one click, shown
// modally and gone when it closes.
#include <windows.h>

#include "settings/win/DialogForm.h"

namespace glimra {

class Tfrm_info1 : public TDialogForm {
public:
    explicit Tfrm_info1(HWND owner);

    TPicture& Image1;
    TButton& bntExit;
};

class Tfrm_Info2 : public TDialogForm {
public:
    explicit Tfrm_Info2(HWND owner);

    // The pointers lie on the picture, so they are made first: a sibling made earlier stays on
    // top of those made after it.
    TPicture& Image2; // the pointer in the corner
    TPicture& Image3; // the pointer on its way there
    TPicture& Image1;
    TButton& bntExit;
};

// What the labels beside the title-word option and the mouse-corner option do.
void ShowWindowTitleHelp(HWND owner);
void ShowMouseCornerHelp(HWND owner);

} // namespace glimra
