#pragma once
// The dialog that asks for a title word to hide: windows whose title contains it are hidden.
#include <functional>
#include <string>
#include <windows.h>

#include "settings/win/DialogForm.h"

namespace glimra {

class Tfrm_TitleAdd : public TDialogForm {
public:
    using TAddTitleWord = std::function<void(const std::string& word)>;
    Tfrm_TitleAdd(HWND owner, TAddTitleWord addTitleWord);

    TPicture& Image1;
    TLabel& Label1;
    TEdit& txt_str;
    TButton& bntAdd;
    TButton& bntCancle;

private:
    void bntAddClick();

    TAddTitleWord AddTitleWord;
};

// Shows the dialog modally over owner; addTitleWord receives the word exactly as typed, once,
// when the user adds one. Cancelling or closing the dialog adds nothing.
void ShowTitleAddDialog(HWND owner, Tfrm_TitleAdd::TAddTitleWord addTitleWord);

} // namespace glimra
