#pragma once
// The dialog that asks for a title word to hide: windows whose title contains it are hidden.
// The box offers the titles of the windows on the screen; any text can be typed as well.
#include <functional>
#include <string>
#include <vector>
#include <windows.h>

#include "platform/ChoiceControls.h"
#include "settings/win/DialogForm.h"

namespace glimra {

class Tfrm_TitleAdd : public TDialogForm {
public:
    using TAddTitleWord = std::function<void(const std::string& word)>;
    Tfrm_TitleAdd(HWND owner, TAddTitleWord addTitleWord,
                  const std::vector<std::string>& offeredTitles = {});

    TPicture& Image1;
    TLabel& Label1;
    TEditComboBox& txt_str;
    TButton& bntAdd;
    TButton& bntCancle;

private:
    void bntAddClick();

    TAddTitleWord AddTitleWord;
};

// Reads the titles of the windows on the screen and shows the dialog modally over owner;
// addTitleWord receives the word exactly as typed or picked, once, when the user adds one.
// Cancelling or closing the dialog adds nothing.
void ShowTitleAddDialog(HWND owner, Tfrm_TitleAdd::TAddTitleWord addTitleWord);

} // namespace glimra
